/*
 * Tests how upload settings are stored: the folder map inside the config file, its decoding, the
 * slash fix question asked before saving, rows that cannot be stored, and CSV export and import.
 * rowsToSave takes the grid by reference and a callback that asks the question; it writes fixes
 * back into the grid and returns the rows to save, or nullopt when the save is given up.
 * writeUploadSettings puts those rows, the client path and the session into the config file, and
 * decodeFolderMap reads the stored value back.
 */
#include "upload/UploadSettings.h"

#include "settings/ConfigFile.h"
#include "settings/ConfigLoad.h"
#include "settings/ConfigWriters.h"
#include "support/EnvScope.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvex::upload;
using quorvex::test::TempDir;

namespace quorvex::upload {
// Defined in FolderRow's own namespace so gtest finds it by argument-dependent lookup when it
// prints failing rows.
void PrintTo(const FolderRow& row, std::ostream* os) { *os << '{' << row.local.toStdString() << " | " << row.remote.toStdString() << '}'; }
} // namespace quorvex::upload

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// The config starts with a comment, a line that is not a key, an old winscp_dir and lang. It is
// then read back to check that the keys around the upload lines survive and that non-ASCII folder
// names make the round trip.
TEST(UploadFolderMap, SurvivesTheConfigFileWithNonAsciiFolders) {
    TempDir dir;
    const QString cfg = dir.write("qx.cfg", "# header\r\nstray line\r\nwinscp_dir=old\r\nlang=cs\r\n");
    FolderMap grid{{u8("/home/jiří/weby/šablona/"), u8(" \\public_html ")}, {u8("  "), u8("")},
                   {u8("/srv/only-local/"), u8("")}};
    int asked = 0;
    // The backslash remote needs fixing, so the question is asked once and answer 1 fixes it; the
    // blank row is not saved, and the row with only a local folder is kept with an empty remote.
    const auto saved = rowsToSave(grid, [&asked] { return ++asked, 1; });
    ASSERT_TRUE(saved);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(quorvex::settings::writeUploadSettings(cfg, [&] {
        QList<QPair<QString, QString>> pairs;
        for (const FolderRow& r : *saved) pairs.append({r.local, r.remote});
        return pairs;
    }(), u8("/usr/bin/lftp"), u8("můj web")));

    // The file is kept in the ANSI code page; the folder map inside it is UTF-8 in Base64.
    const QStringList lines = quorvex::settings::readConfigText(cfg).lines;
    // Five lines: the comment, lang, then what the checks leave at index 2 and presumably the
    // stored map, then winscp_dir replaced by the new path and the session. The line without a key
    // is not kept.
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"# header", "lang=cs"}));
    EXPECT_EQ(lines.mid(3), (QStringList{"winscp_dir=/usr/bin/lftp", u8("winscp_session=můj web")}));

    QString stored;
    // loadConfigLines leaves key/value pairs in pending, and the winscp_paths value is the Base64
    // text of the map.
    for (const auto& p : quorvex::settings::loadConfigLines(lines).pending)
        if (p.key == QLatin1String("winscp_paths")) stored = p.value;
    const StoredMap back = decodeFolderMap(stored);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.rows, (FolderMap{{u8("/home/jiří/weby/šablona/"), u8("/public_html/")}, {u8("/srv/only-local/"), u8("")}}));
    // The window shows what was stored.
    EXPECT_EQ(grid[0].remote, u8("/public_html/"));
}

// The decoded text "a\tb", "no tab", "c\t", "d\te\tf" gives four rows. Only the first TAB splits,
// so the last remote is "e\tf". The line without a TAB becomes an empty row, and "c\t" keeps an
// empty remote.
TEST(UploadFolderMap, DecodesLinesAndRefusesDamagedValues) {
    // CR, LF and CR LF all end a line; a line without a TAB leaves its row empty.
    EXPECT_EQ(decodeFolderMap(QString::fromLatin1(QByteArray("a\tb\rno tab\r\nc\t\nd\te\tf").toBase64())).rows,
              (FolderMap{{"a", "b"}, {}, {"c", ""}, {"d", "e\tf"}}));
    // An empty value gives one empty row, the same rows a damaged value gives, except that damaged
    // stays false.
    EXPECT_EQ(decodeFolderMap(QString()).rows, FolderMap{FolderRow{}});
    for (const char* bad : {"%%%not base64", "/w=="}) { // the second is the byte FF: no UTF-8
        const StoredMap map = decodeFolderMap(QLatin1String(bad));
        EXPECT_TRUE(map.damaged) << bad;
        EXPECT_EQ(map.rows, FolderMap{FolderRow{}}) << bad;
    }
}

// Answers are 1 to fix, 2 to keep as typed, 3 to abort, and -1 when the question is closed; the
// callback returns -1 once the list runs out.
struct FixCase {
    const char* what;
    FolderMap grid;
    QList<int> answers; // in the order the question is asked
    std::optional<FolderMap> saved;
    int asked;
};

// A remote is asked about when it has a backslash or no trailing slash. Fixing turns backslashes
// into slashes and adds "/", so "x\y" becomes "x/y/". The first answer holds for all later rows,
// so one question is asked at most. Remotes are trimmed, and an empty remote is never asked about.
const FixCase kFixCases[] = {
    {"backslashes fixed", {{"/w", "\\public_html"}}, {1}, FolderMap{{"/w", "/public_html/"}}, 1},
    {"no trailing slash also asks; kept as typed", {{"/w", "/public_html"}}, {2}, FolderMap{{"/w", "/public_html"}}, 1},
    {"asked once, at the first row that needs it",
     {{"/a", "/ok/"}, {"/b", "x\\y"}, {"/c", "z"}}, {1}, FolderMap{{"/a", "/ok/"}, {"/b", "x/y/"}, {"/c", "z/"}}, 1},
    {"keep answers for every later row too", {{"/b", "x"}, {"/c", "z\\"}}, {2}, FolderMap{{"/b", "x"}, {"/c", "z\\"}}, 1},
    {"abort abandons the save", {{"/w", "x"}}, {3}, std::nullopt, 1},
    {"closing the question abandons it too", {{"/w", "x"}}, {-1}, std::nullopt, 1},
    {"nothing to fix, nothing asked; a local-only row stays", {{"/w", " /r/ "}, {"/only", ""}},
     {}, FolderMap{{"/w", "/r/"}, {"/only", ""}}, 0},
};

TEST(UploadFolderMap, SlashFixQuestion) {
    for (const FixCase& c : kFixCases) {
        FolderMap grid = c.grid;
        QList<int> answers = c.answers;
        int asked = 0;
        const auto saved = rowsToSave(grid, [&] {
            ++asked;
            return answers.isEmpty() ? -1 : answers.takeFirst();
        });
        EXPECT_EQ(saved, c.saved) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

// Returns the index of the first row with a TAB, CR or LF in either field, or nullopt when every
// row can be stored; such characters would split the stored lines.
TEST(UploadFolderMap, RowsWithTabsOrLineBreaksCannotBeStored) {
    EXPECT_EQ(firstUnstorableRow({{"/a", "/b/"}, {"/c", "/d/"}}), std::nullopt);
    EXPECT_EQ(firstUnstorableRow({{"/a", "/b/"}, {"/c\td", "/d/"}}), 1);
    EXPECT_EQ(firstUnstorableRow({{"/a", "/b\n/"}}), 0);
    EXPECT_EQ(firstUnstorableRow({{"/a\r", ""}}), 0);
}

// EnvScope sets the ANSI code page for this test only, so the expected bytes hold š as a single
// byte of that code page. Fields with ";" or a quote are quoted, and inner quotes are doubled.
// Each row ends in CR LF, and an empty row is just ";".
TEST(UploadFolderMapCsv, ExportQuotesLikeTheResultsExportInTheAnsiCodePage) {
    quorvex::test::EnvScope ansi("QUORVEX_ANSI_CODEPAGE", "windows-1250");
    const QByteArray csv = folderMapCsv({{u8("C:\\weby\\šablona"), u8("/public_html/")},
                                         {u8("/a;b"), u8("/say \"hi\"/")},
                                         {u8(""), u8("")}});
    EXPECT_EQ(csv, QByteArray("C:\\weby\\\x9A" "ablona;/public_html/\r\n"
                              "\"/a;b\";\"/say \"\"hi\"\"/\"\r\n"
                              ";\r\n"));
    // And back: the same rows.
    const ImportedMap back = parseFolderMapCsv(csv);
    EXPECT_EQ(back.rows, (FolderMap{{u8("C:\\weby\\šablona"), u8("/public_html/")}, {u8("/a;b"), u8("/say \"hi\"/")}, {}}));
    // taken counts the rows read from the file, including the empty one.
    EXPECT_EQ(back.taken, 3);
}

// A UTF-8 BOM is skipped, a third field is ignored and blank lines are skipped. A line without ";"
// gives an empty remote, and one that starts with ";" gives an empty local folder.
TEST(UploadFolderMapCsv, ImportTakesTwoFieldsOfEachNonBlankLine) {
    const ImportedMap map = parseFolderMapCsv(QByteArray("\xEF\xBB\xBF/w;/r/;third\r\n   \r\n/only\n;/remote-only/\n"));
    EXPECT_EQ(map.rows, (FolderMap{{"/w", "/r/"}, {"/only", ""}, {"", "/remote-only/"}}));
    EXPECT_EQ(map.taken, 3);

    const QByteArray utf16 = QByteArray("\xFF\xFE") +
                             QByteArray(reinterpret_cast<const char*>(u"/ř;/x/\r\n"), 8 * 2);
    EXPECT_EQ(parseFolderMapCsv(utf16).rows, (FolderMap{{u8("/ř"), "/x/"}}));

    // Only blank lines: taken is 0, and the result still holds one empty row, so the grid is never
    // left without rows.
    const ImportedMap empty = parseFolderMapCsv("\r\n  \r\n");
    EXPECT_EQ(empty.rows, FolderMap{FolderRow{}});
    EXPECT_EQ(empty.taken, 0);
}

} // namespace
