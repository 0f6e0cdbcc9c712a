/*
 * Tests that options saved to the configuration file come back when a new main window loads it,
 * and check how loading handles hand-written, foreign and extreme values. The fixture's fresh()
 * replaces the window and runs loadFirstPass, startLayout and applySecondPass in that order, as
 * start-up does. file() and keysInFile() then inspect what save() wrote at settings::configPath().
 * The tests also cover the save-menu groups, a save that fails, and restore with its keep, delete
 * and restart answers. Language, the configured editor and the viewer zoom are global, so tests
 * that change them set them back before ending.
 */
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "core/Base64Text.h"
#include "engine/MarkerColours.h"
#include "platform/DataFolder.h"
#include "settings/ConfigFile.h"
#include "settings/SettingKeys.h"
#include "support/TempDir.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/ExternalViewers.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/log/LogView.h"
#include "ui/window/MemoEdit.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/window/Settings.h"
#include "ui/log/TextViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

using namespace quorvex;
using quorvex::test::TempDir;

namespace {

class SettingsFile : public test::DataWindowFixture {
protected:
    void TearDown() override {
        // The window goes first, so a later fresh() never runs while the old window is still
        // alive.
        window.reset();
        // fresh() loads the file the test left behind, so the language click runs on a window that
        // has read that file.
        if (ui::englishActive()) fresh().langToClick(); // back to Czech for the next test
        DataWindowFixture::TearDown();
    }

    // A new main window reading the file as at start: both passes.
    ui::TForm1& fresh() {
        // Assigning to the unique_ptr destroys the previous window before the new one reads the
        // file.
        window = std::make_unique<ui::TForm1>();
        // Some keys take effect only in the second pass, after startLayout; HandWrittenValues
        // shows this with the log switch.
        window->settings()->loadFirstPass();
        window->startLayout();
        window->settings()->applySecondPass();
        return *window;
    }

    QByteArray file() const { return TempDir::read(settings::configPath()); }
    // Each key is the text before a line's first '=', so "memozoom=100000" gives "memozoom". Lines
    // without '=', such as the header, are skipped.
    QStringList keysInFile() const {
        QStringList keys;
        for (const QString& line : settings::readConfigText(settings::configPath()).lines)
            if (line.contains('=')) keys << line.left(line.indexOf('='));
        return keys;
    }
    // Items are looked up by number, so n = 4 looks for the action "ulozit4" in PopupMenu_ulozit.
    QAction* saveItem(int n) const { return action("PopupMenu_ulozit", qPrintable(QStringLiteral("ulozit%1").arg(n))); }

    // Holds the browse folder and the plain file that blocks a save.
    TempDir folders;
};

// Styled find text whose last character is a bold marker in the colour of kind 4. The round trip
// compares the whole StyledText, so colour and bold must both survive the file.
StyledText findTextWithMarker() {
    StyledText text;
    text.append(u"ab\nc", Rgb{255, 255, 0});
    text.append(u"\u00bb", engine::markerColour(4), true);
    return text;
}

} // namespace

// Everything a save writes comes back at the next start, the marker's colour included.
TEST_F(SettingsFile, SaveThenLoadRestoresEveryOption) {
    // Each option is set to a chosen value so that its reloaded state can be checked one by one
    // below.
    control<QCheckBox>("jen1")->setChecked(true);
    control<QCheckBox>("velikost")->setChecked(false);
    control<QCheckBox>("zalohovat")->setChecked(false);
    control<QCheckBox>("zachovat")->setChecked(true);
    control<QCheckBox>("docxextra")->setChecked(false);
    action("PopupMenu_zaloha", "backup_zpusob2_popup")->setChecked(true);
    action("PopupMenu_zaloha", "backup_verzovat_popup")->setChecked(true);
    window->findChild<QAction*>("mazat_mezery")->setChecked(true);
    window->findChild<QAction*>("showASC")->setChecked(true);
    control<QComboBox>("combo_kodovani_in")->setCurrentIndex(2);
    control<QComboBox>("kodovani")->setCurrentIndex(5);
    control<QLineEdit>("menicznaku_edit1")->setText(QString::fromUtf8("áé"));
    control<QLineEdit>("menicznaku_edit2")->setText("ae");
    control<QLabel>("memo1_breakline")->setText("LF");
    control<QLabel>("memo2_breakline")->setText("NL");
    window->memo1()->setStyledText(findTextWithMarker());
    window->memo2()->setStyledText(StyledText::plain(QString::fromUtf8("za\nřádek")));
    window->showSpecialKind(4);
    window->setEditorZoom(150);
    ui::textViewer()->setZoom(130);
    window->resizeOuter(790, 740);
    window->fileListPanel()->setMask("*.txt;*.htm");
    // The browse folder must exist before it is set and opened.
    ASSERT_TRUE(QDir(folders.path()).mkpath("browse"));
    window->fileListPanel()->setBrowserFolder(folders.file("browse"));
    window->fileListPanel()->openBrowser();
    // The configured editor is global state, not part of the window, so it is cleared before the
    // reload and again at the end.
    ui::setConfiguredEditor("/usr/bin/true");
    control<QCheckBox>("chck_logovat")->setChecked(false);
    saveItem(4)->setChecked(false); // the position stays the system's
    // Switching to English before the save puts the language into the file.
    window->langToClick();
    window->settings()->save();
    // The file must begin with the header line, ended by CRLF.
    ASSERT_TRUE(file().startsWith("# Nastaven\xed pro Quorvex 5.3 64bit\r\n"));
    // With save item 4 off, the position key TOP is not written at all.
    EXPECT_FALSE(keysInFile().contains("TOP"));

    // Back in Czech, the English language checked after fresh() can only have come from the file.
    window->langToClick(); // a Czech window destroyed, a new one reads the file
    // Clearing these globals means the values checked below were read back, not left over.
    ui::setConfiguredEditor(QString());
    ui::textViewer()->setZoom(100);
    ui::TForm1& w = fresh();
    EXPECT_TRUE(ui::englishActive());
    EXPECT_TRUE(control<QCheckBox>("jen1")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("velikost")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("zalohovat")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("zachovat")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("docxextra")->isChecked());
    EXPECT_TRUE(action("PopupMenu_zaloha", "backup_zpusob2_popup")->isChecked());
    EXPECT_TRUE(action("PopupMenu_zaloha", "backup_verzovat_popup")->isChecked());
    EXPECT_TRUE(w.findChild<QAction*>("mazat_mezery")->isChecked());
    EXPECT_TRUE(w.findChild<QAction*>("showASC")->isChecked());
    EXPECT_EQ(control<QComboBox>("combo_kodovani_in")->currentIndex(), 2);
    EXPECT_EQ(control<QComboBox>("kodovani")->currentIndex(), 5);
    EXPECT_EQ(control<QLineEdit>("menicznaku_edit1")->text(), QString::fromUtf8("áé"));
    EXPECT_EQ(control<QLineEdit>("menicznaku_edit2")->text(), "ae");
    EXPECT_EQ(control<QLabel>("memo1_breakline")->text(), "LF");
    EXPECT_EQ(control<QLabel>("memo2_breakline")->text(), "NL");
    EXPECT_EQ(w.memo1()->styledText(), findTextWithMarker());
    EXPECT_EQ(w.memo2()->styledText().text, QString::fromUtf8("za\nřádek"));
    EXPECT_EQ(w.specialColour(), engine::markerColour(4));
    EXPECT_EQ(w.editorZoom(), 150);
    // The second editor takes the editor zoom of 150 as well.
    EXPECT_EQ(w.memo2()->zoom(), 150);
    EXPECT_EQ(ui::textViewer()->zoom(), 130);
    EXPECT_EQ(w.outerSize(), QSize(790, 740));
    EXPECT_EQ(w.fileListPanel()->mask(), "*.txt;*.htm");
    EXPECT_EQ(QDir(w.fileListPanel()->browserFolder()), QDir(folders.file("browse")));
    EXPECT_TRUE(w.fileListPanel()->browserOpen());
    EXPECT_EQ(ui::configuredEditor(), "/usr/bin/true");
    EXPECT_FALSE(control<QCheckBox>("chck_logovat")->isChecked());
    EXPECT_FALSE(saveItem(4)->isChecked());
    EXPECT_TRUE(saveItem(5)->isChecked());
    // Global values are restored so that later tests start from defaults.
    ui::setConfiguredEditor(QString());
    ui::textViewer()->setZoom(100);
}

// Each save-menu item takes exactly its keys out of the file, and the switch itself is stored.
TEST_F(SettingsFile, EachGroupSwitchLeavesOutItsKeys) {
    // The find editor gets text so that its key is written.
    window->memo1()->setStyledText(StyledText::plain("x"));
    for (int n = 1; n <= settings::kSaveGroupCount; ++n) {
        SCOPED_TRACE(n);
        // In pass n only item n is unchecked; all the others are checked.
        for (int i = 1; i <= settings::kSaveGroupCount; ++i) saveItem(i)->setChecked(i != n);
        window->settings()->save();
        const QStringList keys = keysInFile();
        for (const settings::SettingKey& key : settings::settingKeys()) {
            // Zoom keys at 100 and the file-name texts at their placeholder are never written.
            const bool conditional = key.group == 6 || key.name.startsWith("nazvy_c") || key.name == "specdef";
            if (key.group == n) {
                EXPECT_FALSE(keys.contains(key.name)) << key.name.toStdString();
            } else if (!conditional) {
                EXPECT_TRUE(keys.contains(key.name)) << key.name.toStdString();
            }
        }
        // Builds the expected switch string, for example "1101111" when n = 3.
        QString switches(7, '1');
        switches[n - 1] = '0';
        EXPECT_TRUE(file().contains(("whatToSave=" + switches + "\r\n").toLatin1()));
    }
    // fresh() reads the file of the loop's last pass, so the item states come from the stored
    // switch string.
    fresh();
    EXPECT_FALSE(saveItem(7)->isChecked());
    EXPECT_TRUE(saveItem(6)->isChecked());
}

// Cleared editors must give no text key, and after a reload both editors show their placeholders
// again.
TEST_F(SettingsFile, EditorsLeftEmptyGiveNoTextLineAndPlaceholdersComeBack) {
    window->memo1()->clear();
    window->memo2()->clear();
    window->settings()->save();
    EXPECT_FALSE(keysInFile().contains("conahradit"));
    ui::TForm1& w = fresh();
    EXPECT_TRUE(w.memo1()->showsPlaceholder());
    EXPECT_TRUE(w.memo2()->showsPlaceholder());
}

// The start-up rules for single keys of a hand-written file.
TEST_F(SettingsFile, HandWrittenValues) {
    // The file has no header, and each line holds one value that loading must correct, reject or
    // accept.
    ASSERT_TRUE(settings::writeConfigText(settings::configPath(),
                                          "zalohuj_vedle=FALSE\r\n"
                                          "adresar=" + folders.file("missing") + "\r\n"
                                          "kodovani_out=99\r\n"
                                          "docextra=TRUE\r\n"
                                          "conahradit_br=bogus\r\n"
                                          "Logovat=false\r\n"
                                          "specdef=$00FF8000\r\n"
                                          "WIDTH=99999999\r\n"
                                          "memozoom=100000\r\n"));
    // A browse folder that does not exist must leave the current one unchanged.
    const QString folderBefore = window->fileListPanel()->browserFolder();
    window.reset();
    window = std::make_unique<ui::TForm1>();
    window->showOfficeWarning(); // as start-up does before loading
    window->settings()->loadFirstPass();
    EXPECT_TRUE(action("PopupMenu_zaloha", "backup_zpusob1_popup")->isChecked());
    EXPECT_EQ(window->fileListPanel()->browserFolder(), folderBefore);
    // kodovani_out=99 is out of range, so the combo falls back to index 0.
    EXPECT_EQ(control<QComboBox>("kodovani")->currentIndex(), 0);
    EXPECT_TRUE(control<QCheckBox>("docextra")->isChecked());
    // With the office warning shown before loading, the box takes the file's TRUE but stays
    // disabled.
    EXPECT_FALSE(control<QCheckBox>("docextra")->isEnabled());
    // The unknown line-break value "bogus" gives CRLF.
    EXPECT_EQ(control<QLabel>("memo1_breakline")->text(), "CRLF");
    // As the expected colour shows, the hex value is read with its low byte as red: 00FF8000 gives
    // red 0, green 0x80, blue 0xFF.
    EXPECT_EQ(window->specialColour(), (Rgb{0, 0x80, 0xFF}));
    // WIDTH=99999999 is bounded by the available desktop width.
    EXPECT_LE(window->outerSize().width(), QGuiApplication::primaryScreen()->availableVirtualGeometry().width());
    // memozoom=100000 is cut to kMaxZoom.
    EXPECT_EQ(window->editorZoom(), ui::TForm1::kMaxZoom);
    EXPECT_TRUE(control<QCheckBox>("chck_logovat")->isChecked()) << "the log switch waits for the second pass";
    window->settings()->applySecondPass();
    EXPECT_FALSE(control<QCheckBox>("chck_logovat")->isChecked());
}

// Settings of tools that have no window yet are written back as they were read.
TEST_F(SettingsFile, SettingsOfLaterToolsSurviveASave) {
    // Keys of tools that have no window yet. Each must come back byte for byte, with CRLF.
    const QByteArray lines = "vyskyt_oblast_pred=35\r\n"
                             "vyskyt_oblast_za_useknout=" + base64_encode_utf8("</p>").toLatin1() + "\r\n"
                             "vyskyt_limit=77\r\n"
                             "nazvy_conahradit=" + base64_encode_utf8("IMG_").toLatin1() + "\r\n"
                             "nazvy_prepsat=TRUE\r\n"
                             "upload_mode=2\r\n"
                             "vyskyt_zoom=140\r\n";
    ASSERT_TRUE(settings::writeConfigText(settings::configPath(), QString::fromLatin1(lines)));
    fresh().settings()->save();
    const QByteArray saved = file();
    for (const QByteArray& line : lines.split('\n')) {
        if (!line.isEmpty()) {
            // Splitting on '\n' leaves the '\r' on each line, so this checks the whole CRLF line.
            EXPECT_TRUE(saved.contains(line + '\n')) << line.toStdString();
        }
    }
    // A key missing from the hand-written file is still written, with its default text encoded by
    // base64_encode_utf8.
    EXPECT_TRUE(saved.contains("nazvy_cimnahradit=" + base64_encode_utf8(QString::fromUtf8("... a nahraď to tímhle :)")).toLatin1()));
}

TEST_F(SettingsFile, SaveThatCannotWriteShowsTheErrorAndKeepsTheFile) {
    // A regular file named as a folder makes every write below it fail.
    const QString blocker = folders.write("plain-file", "x");
    platform::setDataFolder(blocker + "/data"); // a folder inside a file cannot exist
    test::ModalDriver<ui::TMyDialog> box;
    // The error box is answered with its first button. handled() == 1 proves exactly one box
    // appeared.
    box.then([](ui::TMyDialog* d) { d->findChildren<QPushButton*>().first()->click(); });
    window->settings()->save();
    EXPECT_EQ(box.handled(), 1);
    // The blocking file is not overwritten.
    EXPECT_EQ(TempDir::read(blocker), "x");
    const QStringList log = window->logView()->lines();
    // A failed save must not log the success text.
    EXPECT_FALSE(log.join('\n').contains(QString::fromUtf8("nastavení uloženo")));
}

TEST_F(SettingsFile, RestoreKeepsOrDeletesTheHistoryAndOffersARestart) {
    const QByteArray original = "jenukaz=TRUE\r\nconahradit_old=A,B\r\nwinscp_dir=/opt\r\n";
    // Returns a handler that clicks the dialog button at the given index, so a sequence of answers
    // can be chained.
    auto answer = [](int button) {
        return [button](ui::TMyDialog* d) { d->findChildren<QPushButton*>().at(button)->click(); };
    };
    int restarts = 0;
    // The restarter hook counts restarts instead of restarting; it is reset at the end of the
    // test.
    ui::TSettings::setRestarter([&restarts] { ++restarts; });

    // The fixture's data folder holds the file that file() reads.
    data.write("qx.cfg", original);
    {
        test::ModalDriver<ui::TMyDialog> dialogs;
        // Answer index 2 cancels, so the file stays byte for byte the same.
        dialogs.then(answer(2)); // "Přerušit"
        window->settings()->restore();
    }
    EXPECT_EQ(file(), original);
    {
        test::ModalDriver<ui::TMyDialog> dialogs;
        dialogs.then(answer(0)).then(answer(1)); // "Zachovat", then no restart
        window->settings()->restore();
    }
    // Keeping rewrites the file with the header: the jenukaz line is gone, the other two lines
    // stay, and a blank CRLF line ends the file.
    EXPECT_EQ(file(), "# Nastaven\xed pro Quorvex 5.3 64bit\r\nconahradit_old=A,B\r\nwinscp_dir=/opt\r\n\r\n");
    EXPECT_TRUE(window->logView()->lines().last().endsWith(QString::fromUtf8("obnovuji nastavení... ok")));
    EXPECT_EQ(restarts, 0);
    {
        test::ModalDriver<ui::TMyDialog> dialogs;
        // Deleting removes the file, and the second answer asks for exactly one restart.
        dialogs.then(answer(1)).then(answer(0)); // "Smazat", then restart
        window->settings()->restore();
    }
    EXPECT_FALSE(QFile::exists(settings::configPath()));
    EXPECT_EQ(restarts, 1);
    ui::TSettings::setRestarter({});
}

// Hand-edited extremes: positions and sizes are bounded before the window computes with them,
// and a megabyte that is no number is named in the log by its start only.
TEST_F(SettingsFile, HostileValuesAreBoundedBeforeUse) {
    // One mebibyte of 'x' (1 << 20 characters), which is not a number.
    const QString huge = QStringLiteral("x").repeated(1 << 20);
    ASSERT_TRUE(settings::writeConfigText(settings::configPath(),
                                          "LEFT=2147483647\r\n"
                                          "TOP=-2147483648\r\n"
                                          "WIDTH=-2147483648\r\n"
                                          "HEIGHT=2147483647\r\n"
                                          "vyskyt_zalomeni=" + huge + "\r\n"
                                          "jenukaz=TRUE\r\n"));
    window.reset();
    window = std::make_unique<ui::TForm1>();
    window->settings()->loadFirstPass();
    // Extreme positions are bounded: 2147483647 becomes 100000 and -2147483648 becomes -100000.
    EXPECT_EQ(window->pos(), QPoint(100000, -100000));
    const QSize desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
    // A width of -2147483648 still yields at least one pixel, and no more than the desktop.
    EXPECT_GE(window->outerSize().width(), 1);
    EXPECT_LE(window->outerSize().width(), desktop.width());
    EXPECT_LE(window->outerSize().height(), desktop.height());
    // A key that comes after the huge line is still read.
    EXPECT_TRUE(control<QCheckBox>("jenukaz")->isChecked());

    const QStringList log = window->logView()->lines();
    const auto bad = std::find_if(log.begin(), log.end(), [](const QString& l) { return l.contains("vyskyt_zalomeni"); });
    ASSERT_NE(bad, log.end());
    // The log line stays under 400 characters and shows only the first kBadNumberShown characters
    // followed by "...".
    EXPECT_LT(bad->size(), 400);
    EXPECT_TRUE(bad->contains(huge.left(settings::kBadNumberShown) + "...")) << bad->left(300).toStdString();
}
