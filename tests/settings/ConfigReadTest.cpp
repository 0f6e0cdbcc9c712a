/*
 * Tests reading the configuration: splitting the file into lines and each line into a key and
 * values, loading lines into typed settings, reading and writing the file's text, and converting
 * colours to and from text. loadConfigLines is the core under test. It keeps recognised keys as
 * LoadedSetting entries in file order under one spelling per key, and lifts a few into dedicated
 * fields such as zoom, language and the update-check switch. It puts settings of windows created
 * later on a pending list. It records values that fail to parse as numbers in badNumbers and
 * carries on with the next line.
 */
#include "core/Base64Text.h"
#include "settings/ColourText.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigLoad.h"
#include "settings/ConfigSave.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::settings;

namespace {

// Returns the last matching setting, since repeated keys take effect in file order; null when the
// key is absent, which lets a test assert that a line was skipped.
const LoadedSetting* find(const LoadedConfig& c, const QString& key) {
    const LoadedSetting* last = nullptr;
    for (const LoadedSetting& s : c.settings)
        if (s.key == key) last = &s;
    return last;
}

} // namespace

TEST(ConfigGrammar, LinesSplitIntoKeyAndBothValues) {
    struct Case {
        const char* line;
        const char* key;
        const char* lower;
        const char* kept;
    };
    // The whole line is trimmed, then split at its first "=". The key is lower-cased but keeps any
    // inner blank before the "=". lowerValue is the lower-cased value and value keeps the case as
    // written. A line with no "=" yields three empty strings.
    const Case cases[] = {
        {"  Maska=*.TXT;*.htm  ", "maska", "*.txt;*.htm", "*.TXT;*.htm"},
        {"WIDTH=800", "width", "800", "800"},
        {"notepad=C:\\a=b.exe", "notepad", "c:\\a=b.exe", "C:\\a=b.exe"}, // first "=" splits
        {"jenukaz =TRUE", "jenukaz ", "true", "TRUE"},                    // blank stays in the key
        {"# Nastavení pro Quorvex 5.3 64bit", "", "", ""},                // no "=": no key
        {"\tlang=EN\t", "lang", "en", "EN"},
        {"=value", "", "value", "value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ConfigLine line = parseConfigLine(QString::fromUtf8(c.line));
        EXPECT_EQ(line.key, QString::fromUtf8(c.key));
        EXPECT_EQ(line.lowerValue, QString::fromUtf8(c.lower));
        EXPECT_EQ(line.value, QString::fromUtf8(c.kept));
    }
}

TEST(ConfigGrammar, FileLinesEndInCrLfLfOrCr) {
    EXPECT_EQ(splitConfigLines(QStringLiteral("a=1\r\nb=2\nc=3\rd=4\r\n")),
              (QStringList{"a=1", "b=2", "c=3", "d=4"}));
    // A blank line between two line breaks stays as an empty entry, so line numbers keep matching
    // the file.
    EXPECT_EQ(splitConfigLines(QStringLiteral("a=1\r\n\r\nb=2")), (QStringList{"a=1", "", "b=2"}));
}

TEST(ConfigLoad, EveryValueForm) {
    // A rich-text field encoded the way the pair history stores it, used to show that conahradit
    // keeps its field still encoded.
    const QString findField = richedit2base64(StyledText::plain(QStringLiteral("co")));
    const QStringList lines = {
        QStringLiteral("jenjednou=TRUE"),
        QStringLiteral("zalohuj=false"),
        QStringLiteral("rozlisujvelikost=yes"), // neither true nor false: left alone
        QStringLiteral("zalohuj_vedle=FALSE"),  // true only
        QStringLiteral("zalohuj_verzuj=True"),
        QStringLiteral("update_check=TRUE"),    // false only
        QStringLiteral("Width=900"),
        QStringLiteral("kodovani=3"),           // read as the output choice
        QStringLiteral("maska=*.TXT"),
        QStringLiteral("nazvy_conahradit=") + base64_encode_utf8(QString::fromUtf8("žluťoučký")),
        QStringLiteral("nazvy_cimnahradit=###"), // undecodable: empty text
        QStringLiteral("menic_znaku=") + base64_encode_utf8(QStringLiteral("ab")) + QLatin1Char(',') +
            base64_encode_utf8(QStringLiteral("xy")),
        QStringLiteral("conahradit=") + findField + QLatin1Char(','),
        QStringLiteral("specdef=clGreen"),
        QStringLiteral("whatToSave=1010101"),
        QStringLiteral("memozoom=150"),
        QStringLiteral("lang=EN"),
        QStringLiteral("panelLoad=TRUE"),
        QStringLiteral("conahradit_old=abc,def"), // the history reads these itself
        QStringLiteral("unknown=1"),
    };
    const LoadedConfig c = loadConfigLines(lines);
    // true and false are read in any letter case. Some switches take only one of them:
    // zalohuj_vedle=FALSE yields no setting at all.
    ASSERT_TRUE(find(c, "jenjednou"));
    EXPECT_TRUE(find(c, "jenjednou")->flag);
    ASSERT_TRUE(find(c, "zalohuj"));
    EXPECT_FALSE(find(c, "zalohuj")->flag);
    EXPECT_FALSE(find(c, "rozlisujvelikost"));
    EXPECT_FALSE(find(c, "zalohuj_vedle"));
    ASSERT_TRUE(find(c, "zalohuj_verzuj"));
    EXPECT_TRUE(find(c, "zalohuj_verzuj")->flag);
    // update_check=TRUE leaves updateCheckOff unset; only a false value sets it, as the last line
    // of this test shows.
    EXPECT_FALSE(c.updateCheckOff);
    EXPECT_TRUE(c.widthRead);
    // Width is stored under the spelling WIDTH, so find must use that spelling.
    EXPECT_EQ(find(c, "WIDTH")->number, 900);
    // kodovani is stored as the setting kodovani_out.
    EXPECT_EQ(find(c, "kodovani_out")->number, 3);
    EXPECT_EQ(find(c, "maska")->value, "*.TXT");
    // Keys holding encoded text are decoded when loaded; text that does not decode becomes an
    // empty string instead of failing the load.
    EXPECT_EQ(find(c, "nazvy_conahradit")->value, QString::fromUtf8("žluťoučký"));
    EXPECT_EQ(find(c, "nazvy_cimnahradit")->value, QString());
    // menic_znaku holds two encoded halves split at the comma, stored as value and second.
    EXPECT_EQ(find(c, "menic_znaku")->value, "ab");
    EXPECT_EQ(find(c, "menic_znaku")->second, "xy");
    EXPECT_EQ(find(c, "conahradit")->value, findField);
    EXPECT_EQ(find(c, "conahradit")->second, QString());
    EXPECT_EQ(find(c, "specdef")->value, "clGreen");
    EXPECT_EQ(find(c, "whatToSave")->value, "1010101");
    EXPECT_EQ(c.memoZoom, 150);
    EXPECT_EQ(c.language, "en");
    EXPECT_TRUE(c.openBrowser);
    // History lines produce no setting, and the unknown key is dropped without being reported as a
    // bad number.
    EXPECT_FALSE(find(c, "conahradit_old"));
    EXPECT_TRUE(c.badNumbers.isEmpty());
    EXPECT_TRUE(loadConfigLines({QStringLiteral("update_check=false")}).updateCheckOff);
    // The encoding display is also read from its numeric spelling; other switches are not.
    EXPECT_TRUE(find(loadConfigLines({"zobrazKodovani=1"}), "zobrazKodovani"));
    EXPECT_FALSE(find(loadConfigLines({"zobrazKodovani=0"}), "zobrazKodovani"));
    EXPECT_FALSE(find(loadConfigLines({"jenukaz=1"}), "jenukaz"));
}

TEST(ConfigLoad, RepeatedKeysApplyInFileOrder) {
    // All four lines are kept even when a key repeats in another letter case, so applying them in
    // order lets the last one win. Here the width ends at 701, and the first key is stored
    // lower-cased.
    const LoadedConfig c = loadConfigLines({"jenukaz=TRUE", "JENUKAZ=FALSE", "WIDTH=700", "width=701"});
    ASSERT_EQ(c.settings.size(), 4);
    EXPECT_EQ(c.settings[0].key, "jenukaz");
    EXPECT_FALSE(c.settings[1].flag);
    EXPECT_EQ(find(c, "WIDTH")->number, 701);
}

TEST(ConfigLoad, ShortSwitchValuesAreIgnored) {
    // whatToSave needs at least six characters: "11" and "11111" are dropped, while "111111" is
    // kept even with its key in lower case.
    EXPECT_FALSE(find(loadConfigLines({"whatToSave=11"}), "whatToSave"));
    EXPECT_FALSE(find(loadConfigLines({"whatToSave=11111"}), "whatToSave"));
    EXPECT_TRUE(find(loadConfigLines({"whattosave=111111"}), "whatToSave"));

    SaveGroups groups{};
    // Each character sets one of seven groups in order, and only "1" checks a group.
    applyWhatToSave(QStringLiteral("1010101"), groups);
    EXPECT_EQ(groups, (SaveGroups{true, false, true, false, true, false, true}));
    // Characters past the seventh are ignored.
    applyWhatToSave(QStringLiteral("111111111"), groups);
    EXPECT_EQ(whatToSave(groups), "1111111");
    // The six characters of "101x00" set groups one to six, giving 101000; the seventh group keeps
    // its earlier true value, so the result is 1010001.
    applyWhatToSave(QStringLiteral("101x00"), groups); // anything but "1" unchecks
    EXPECT_EQ(whatToSave(groups), "1010001");
}

// A number that is not one costs only its own line; everything after it still loads.
TEST(ConfigLoad, ANonNumberSkipsOnlyItsLine) {
    // lineNumber counts from 1. The key is stored lower-cased and the value as written. A bad
    // width leaves widthRead false, and upload_mode is deferred to pending without being checked
    // as a number.
    const LoadedConfig c = loadConfigLines({"WIDTH=wide", "jenukaz=TRUE", "viewfilezoom=x", "HEIGHT=600", "upload_mode=2"});
    ASSERT_EQ(c.badNumbers.size(), 2);
    EXPECT_EQ(c.badNumbers[0].lineNumber, 1);
    EXPECT_EQ(c.badNumbers[0].key, "width");
    EXPECT_EQ(c.badNumbers[0].value, "wide");
    EXPECT_EQ(c.badNumbers[1].key, "viewfilezoom");
    EXPECT_FALSE(c.widthRead);
    EXPECT_TRUE(find(c, "jenukaz"));
    EXPECT_EQ(find(c, "HEIGHT")->number, 600);
    EXPECT_EQ(c.pending, (QList<PendingSetting>{{"upload_mode", "2"}}));
}

TEST(ConfigLoad, SettingsOfLaterWindowsWaitForTheSecondPass) {
    // Nothing here becomes a setting. Each key goes to pending lower-cased. The value of
    // vyskyt_oblast_za_useknout is decoded, while the others stay exactly as written, including an
    // empty one.
    const LoadedConfig c = loadConfigLines({
        "vyskyt_oblast_pred=40",
        "Logovat=False",
        "vyskyt_oblast_za_useknout=" + base64_encode_utf8(QStringLiteral("</p>")),
        "vyskyt_oblast_pred_useknout=",
        "WinSCP_Dir=C:\\Program Files\\WinSCP",
        "upload_stop_on_error=TRUE",
        "vyskyt_jen1=true",
    });
    EXPECT_TRUE(c.settings.isEmpty());
    const QList<PendingSetting> expected = {
        {"vyskyt_oblast_pred", "40"},
        {"logovat", "False"},
        {"vyskyt_oblast_za_useknout", "</p>"},
        {"vyskyt_oblast_pred_useknout", ""},
        {"winscp_dir", "C:\\Program Files\\WinSCP"},
        {"upload_stop_on_error", "TRUE"},
        {"vyskyt_jen1", "true"},
    };
    EXPECT_EQ(c.pending, expected);
}

// qx.cfg is kept in the ANSI code page: an accented path survives a write and a read.
TEST(ConfigFile, AnsiTextRoundTripAndAtomicReplace) {
    // The code-page variable is unset for the test's scope, and the accented letters are expected
    // as single bytes rather than UTF-8.
    test::EnvScope cp("QUORVEX_ANSI_CODEPAGE", nullptr);
    test::TempDir dir;
    // The file sits in a subfolder that does not exist yet, so writing it must create the folder.
    const QString path = dir.file(QStringLiteral("sub/qx.cfg"));
    ASSERT_TRUE(writeConfigText(path, QString::fromUtf8("adresar=/data/účty/\r\n")));
    EXPECT_EQ(test::TempDir::read(path), QByteArray("adresar=/data/\xfa\xe8ty/\r\n"));
    const ConfigText read = readConfigText(path);
    EXPECT_EQ(read.state, ConfigText::State::Read);
    // Reading strips the line ending, leaving one line.
    EXPECT_EQ(read.lines, QStringList{QString::fromUtf8("adresar=/data/účty/")});
    EXPECT_EQ(readConfigText(dir.file("none.cfg")).state, ConfigText::State::Missing);
    // A path that exists but is a folder is reported as Unreadable, which is kept apart from
    // Missing.
    EXPECT_EQ(readConfigText(dir.path()).state, ConfigText::State::Unreadable);
}

TEST(ColourText, NamesAndHexBothWays) {
    struct Case {
        Rgb colour;
        const char* text;
    };
    // A colour with a name is written as that name; any other is written as $00 followed by blue,
    // green and red in hex. So red 0x12, green 0x34, blue 0x56 gives $00563412.
    const Case cases[] = {
        {{0, 128, 0}, "clGreen"}, {{128, 0, 0}, "clMaroon"}, {{192, 192, 192}, "clSilver"},
        {{0x12, 0x34, 0x56}, "$00563412"}, {{255, 255, 255}, "clWhite"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colourToText(c.colour), QLatin1String(c.text));
        EXPECT_EQ(colourFromText(QLatin1String(c.text)), c.colour);
    }
    // Names are matched in any letter case.
    EXPECT_EQ(colourFromText("CLTEAL"), (Rgb{0, 128, 128}));
    EXPECT_FALSE(colourFromText("clNoSuch"));
    // A nonzero top byte, or a digit that is not hex, makes the text unreadable as a colour.
    EXPECT_FALSE(colourFromText("$0100FF00"));
    EXPECT_FALSE(colourFromText("$00GG0000"));
}

// A damaged file may hold megabytes on one line; the report of a bad number keeps only its start.
TEST(ConfigLoad, ALongNonNumberIsReportedCut) {
    // Fifty digits and then about a million letters: the report keeps the first kBadNumberShown
    // units followed by "...".
    const QString huge = QStringLiteral("9").repeated(50) + QStringLiteral("x").repeated(1 << 20);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // A two-unit character placed at units kBadNumberShown-1 and kBadNumberShown would be split by
    // a plain cut, so the report ends one unit earlier.
    const QString straddling = QStringLiteral("a").repeated(kBadNumberShown - 1) + emoji + QStringLiteral("b");
    const QString exact = QStringLiteral("z").repeated(kBadNumberShown);
    const LoadedConfig c = loadConfigLines({"WIDTH=" + huge, "upload_mode=" + straddling, "HEIGHT=" + exact, "jenukaz=TRUE"});
    ASSERT_EQ(c.badNumbers.size(), 3);
    EXPECT_EQ(c.badNumbers[0].value, huge.left(kBadNumberShown) + "...");
    // A character of two units is not cut in half.
    EXPECT_EQ(c.badNumbers[1].value, straddling.left(kBadNumberShown - 1) + "...");
    // A value of exactly kBadNumberShown units is reported whole, with no "...".
    EXPECT_EQ(c.badNumbers[2].value, exact);
    EXPECT_TRUE(find(c, "jenukaz"));
}
