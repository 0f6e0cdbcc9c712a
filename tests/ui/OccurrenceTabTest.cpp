/*
 * Exercises the occurrences tab through the real window that DataWindowFixture builds. Each test
 * writes input files into a temporary folder, appends them to the file list, types a search text
 * and clicks the start button. It then uses waitForEnd to pump the event loop until the panel
 * stops running. Results are checked through the panel's model, whose positions read
 * "line,column", and through labels, the log view and the search history kept in the config file.
 * Modal boxes are answered by ModalDriver callbacks, which are registered before the action that
 * opens them.
 */
#include "ui/occurrences/OccurrenceGrid.h"
#include "ui/occurrences/OccurrencesPanel.h"
#include "ui/occurrences/TForm6.h"

#include "core/Base64Text.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"
#include "support/EnvScope.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/log/LogView.h"
#include "ui/results/ResultsPanel.h"
#include "ui/window/MemoEdit.h"
#include "ModalDriver.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QValidator>

using namespace quorvex;
using namespace quorvex::test;

namespace {

// Builds on DataWindowFixture for the window, its data folder and the control<T>() lookup by
// object name, and adds one temporary folder for the input files.
class OccurrenceTabFixture : public DataWindowFixture {
protected:
    ui::TOccurrencesPanel* panel() const { return window->occurrencesPanel(); }

    // Pumps events in 20 ms slices until the panel reports it is idle, giving up after 10 s; the
    // ASSERT only ends this helper, so callers go on with whatever the panel holds.
    void waitForEnd() {
        QElapsedTimer timer;
        timer.start();
        while (panel()->running() && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(panel()->running()) << "the search did not end";
    }

    // Reads the search history straight from the config file, in file order. It keeps the lines
    // with the history key and base64-decodes what follows its 11 characters.
    QStringList historyLines() const {
        QStringList lines;
        for (const QString& line : settings::readConfigText(settings::configPath()).lines)
            if (line.startsWith(QLatin1String("vyskyt_old="))) lines.append(base64_decode_utf8(line.mid(11)));
        return lines;
    }

    // Input files for one test; each fixture instance gets its own folder.
    TempDir files;
};

} // namespace

// Covers one full search: the button's running state, the rows and counters, the history write,
// the CSV export and moving the found files back to the list.
TEST_F(OccurrenceTabFixture, OneSearchThroughTheWindowThenContinueAndExport) {
    // HOME and XDG_CONFIG_HOME point into a throwaway home, so the export's desktop file lands
    // where the test can read it.
    TempDir home;
    EnvScope homeVar("HOME", QFile::encodeName(home.path()).constData());
    EnvScope config("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config").constData());
    EnvScope codePage("QUORVEX_ANSI_CODEPAGE", nullptr);
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Desktop")));

    // "abc" occurs three times in a.txt (one of them as "Abc") and once in b.txt, so a case-blind
    // search gives 4 rows, and none.txt contributes none.
    const QString a = files.write("a.txt", "one Abc\r\ntwo abc\r\nabc three");
    const QString none = files.write("none.txt", "nothing");
    const QString b = files.write("b.txt", "x abc");
    window->fileListPanel()->appendPaths({a, none, b});
    auto* box = control<QTextEdit>("memo1sonda");
    box->setPlainText(QStringLiteral("abc"));
    control<QCheckBox>("sonda_rozlisuj")->setChecked(false);

    auto* button = control<QPushButton>("Button11");
    // The same button starts and stops, so during the run its caption changes and the replace
    // button is disabled.
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("&Stop"));
    EXPECT_FALSE(control<QPushButton>("Button3")->isEnabled());
    waitForEnd();

    const auto* model = panel()->model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->row(0).position, QStringLiteral("1,5"));
    EXPECT_EQ(model->row(1).position, QStringLiteral("2,5"));
    EXPECT_EQ(model->row(2).position, QStringLiteral("3,1"));
    EXPECT_EQ(model->row(3).path, b);
    // Equals the length of the search text "abc".
    EXPECT_EQ(model->needleLength(), 3);
    // The count covers 4 finds in 2 files; none.txt is not counted and is reported through
    // filesWithoutFind instead.
    EXPECT_EQ(control<QLabel>("Label4")->text(), QStringLiteral("Celkem 4 nálezů v 2 souborech"));
    EXPECT_EQ(button->text(), QStringLiteral("&Zobraz výskyty"));
    EXPECT_TRUE(control<QPushButton>("Button3")->isEnabled());
    EXPECT_FALSE(control<QWidget>("Panel8")->isHidden());
    EXPECT_FALSE(control<QWidget>("sonda_vysledky")->isHidden());
    EXPECT_EQ(panel()->filesWithoutFind(), QStringList{none});
    EXPECT_EQ(historyLines(), QStringList{QStringLiteral("abc")});

    // Export: the rows in the Results export's CSV form, numbered on the desktop.
    QStringList messages;
    // Answers the "exported" message box the export shows, keeping its text for the check below.
    ModalDriver<QMessageBox> driver;
    driver.then([&](QMessageBox* m) {
        messages.append(m->text());
        m->accept();
    });
    window->showTab(ui::TForm1::OccurrenceTab);
    panel()->exportRows();
    const QString exported = home.path() + QStringLiteral("/Desktop/qx_export1.csv");
    // Only the start of the file is compared: path, position and the row's surroundings. The
    // surroundings hold CR LF, so they are quoted.
    const QByteArray expected = (a + ";1,5;\"one Abc\r\ntwo abc\r\nabc three\"\r\n" + a + ";2,5;").toUtf8();
    EXPECT_TRUE(TempDir::read(exported).startsWith(expected)) << TempDir::read(exported).toStdString();
    EXPECT_EQ(messages.value(0), QStringLiteral("Výsledky exportovány do ") + exported);

    // Continue with the found files: each file with a find once, in row order.
    control<QToolButton>("BitBtn_move_to_soub")->click();
    // a.txt has three rows but is listed once, followed by b.txt, in row order.
    EXPECT_EQ(window->fileListPanel()->runPaths(), (QStringList{a, b}));
}

// The keys of the grid: Ctrl+F asks for a text and goes to the first row from the current one
// whose surroundings hold it, F3 to the next; no wrap-around at the end.
TEST_F(OccurrenceTabFixture, CtrlFAndF3SearchAroundFromTheKeyboard) {
    // Lines far enough apart that each row's surroundings hold only its own line.
    const QByteArray gap = "\r\n" + QByteArray(70, '.') + "\r\n";
    // Three lines hold "abc", so there are three rows. Only rows 1 and 2 have "two" or "Two" in
    // their surroundings, which lets the keyboard search land on exactly them.
    const QString a = files.write("a.txt", "abc one" + gap + "abc Two" + gap + "abc two");
    window->fileListPanel()->appendPaths({a});
    window->showTab(ui::TForm1::OccurrenceTab);
    control<QTextEdit>("memo1sonda")->setPlainText(QStringLiteral("abc"));
    control<QPushButton>("Button11")->click();
    waitForEnd();
    QTableView* grid = panel()->grid();
    ASSERT_EQ(panel()->model()->rowCount(), 3);
    grid->setFocus();
    // The search starts from row 0, so row 0 itself does not hold "two".
    grid->setCurrentIndex(panel()->model()->index(0, 2));

    // Sends press and release straight to the grid, so no window focus or platform input is
    // needed.
    auto keys = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(grid, &press);
        QApplication::sendEvent(grid, &release);
    };
    ModalDriver<QInputDialog> input;
    input.then([](QInputDialog* d) {
        d->setTextValue(QStringLiteral("two"));
        d->accept();
    });
    // The text argument carries the control character that a Ctrl+F press produces.
    keys(Qt::Key_F, Qt::ControlModifier, QStringLiteral("\x06"));
    EXPECT_EQ(input.handled(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 1); // locale-aware lower-casing: "Two" holds "two"
    // F3 repeats the last text from the current row onward. From row 1 it reaches row 2, and a
    // second F3 has nowhere further to go, so it leaves the row and logs instead.
    keys(Qt::Key_F3, Qt::NoModifier, QString());
    EXPECT_EQ(grid->currentIndex().row(), 2);
    keys(Qt::Key_F3, Qt::NoModifier, QString());
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_TRUE(window->logView()->lines().last().endsWith(QStringLiteral("hledaný text nebyl nalezen v okolí nálezů")));
}

// The search text box's zoom entries: a level that only informs, +10 up to 500, -10 down to the
// floor, a reset that is only offered away from 100 %. Multi-line mode makes each row as tall as
// its context's lines need, and going back gives every row the one default height.
TEST_F(OccurrenceTabFixture, ZoomEntriesAndMultiLineRowHeights) {
    // The search text box's context menu; its entries are found by the start of their captions.
    QMenu* menu = panel()->searchTextMenu();
    auto entry = [&](const QString& prefix) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text().startsWith(prefix)) return a;
        return nullptr;
    };
    QAction* level = entry(QStringLiteral("Zoom: "));
    QAction* plus = entry(QStringLiteral("Zoom +"));
    QAction* minus = entry(QStringLiteral("Zoom -"));
    QAction* reset = entry(QStringLiteral("Zoom reset"));
    ASSERT_TRUE(level && plus && minus && reset);
    // The menu's captions and enabled states are refreshed only here, so each check is preceded by
    // this call.
    auto prepare = [&] { panel()->prepareSearchTextMenu(); };
    prepare();
    EXPECT_EQ(level->text(), QStringLiteral("Zoom: 100%"));
    EXPECT_FALSE(level->isEnabled());
    EXPECT_FALSE(reset->isEnabled());
    // From 100 %, 45 steps of +10 would give 550 %; the level stops at 500 % and then disables
    // "Zoom +".
    for (int i = 0; i < 45; ++i) plus->trigger();
    prepare();
    EXPECT_EQ(level->text(), QStringLiteral("Zoom: 500%"));
    EXPECT_FALSE(plus->isEnabled());
    EXPECT_TRUE(reset->isEnabled());
    // Reset returns to 100 %, so the single minus gives 90 %.
    reset->trigger();
    minus->trigger();
    prepare();
    EXPECT_EQ(level->text(), QStringLiteral("Zoom: 90%"));
    // From 90 %, 20 steps of -10 would go below zero; the level stays at the 10 % floor.
    for (int i = 0; i < 20; ++i) minus->trigger();
    prepare();
    EXPECT_EQ(level->text(), QStringLiteral("Zoom: 10%"));

    const QString a = files.write("a.txt", "one\r\ntwo X three\r\nfour\r\nfive\r\nX");
    window->fileListPanel()->appendPaths({a});
    control<QTextEdit>("memo1sonda")->setPlainText(QStringLiteral("X"));
    control<QPushButton>("Button11")->click();
    waitForEnd();
    QTableView* grid = panel()->grid();
    ASSERT_EQ(panel()->model()->rowCount(), 2);
    // The single-line height that every row must get back when multi-line mode is switched off.
    const int single = grid->rowHeight(0);
    panel()->setMultiLine(true);
    // Row 0's context spans five lines, row 1's three (it cannot reach back before the first find).
    EXPECT_GT(grid->rowHeight(0), grid->rowHeight(1));
    EXPECT_GT(grid->rowHeight(1), single);
    panel()->setMultiLine(false);
    EXPECT_EQ(grid->rowHeight(0), single);
    EXPECT_EQ(grid->rowHeight(1), single);
}

// Neither refusal starts a search: the first has an empty file list, the second has only the box's
// placeholder text, and each leaves its own log line.
TEST_F(OccurrenceTabFixture, EmptyListAndPlaceholderTextOnlyLog) {
    auto* button = control<QPushButton>("Button11");
    button->click();
    EXPECT_FALSE(panel()->running());
    EXPECT_TRUE(window->logView()->lines().last().endsWith(QStringLiteral("nebyl vybrán žádný soubor")));
    window->fileListPanel()->appendPaths({files.write("a.txt", "abc")});
    button->click(); // the box still holds its placeholder
    EXPECT_FALSE(panel()->running());
    EXPECT_TRUE(window->logView()->lines().last().endsWith(QStringLiteral("nebyl zadán hledaný text")));
}

// A list still filling holds only part of its files: no search starts on it.
TEST_F(OccurrenceTabFixture, NoSearchOnAListStillFilling) {
    // 250 files keep the list busy long enough for busyChanged(true) to fire while it fills.
    QStringList paths;
    for (int i = 0; i < 250; ++i) paths << files.write(QStringLiteral("f%1.txt").arg(i), "abc");
    auto* memo = window->findChild<QTextEdit*>(QStringLiteral("memo1sonda"));
    ASSERT_NE(memo, nullptr);
    memo->setPlainText(QStringLiteral("abc"));
    auto* button = control<QPushButton>("Button11");
    QList<bool> whileBusy;
    // While the list is busy, the probe records whether the start button is enabled, calls
    // startStop directly and records whether a search began.
    auto probe = QObject::connect(window->fileListPanel(), &ui::TFileListPanel::busyChanged, [&](bool busy) {
        if (!busy) return;
        whileBusy << button->isEnabled();
        panel()->startStop();
        whileBusy << panel()->running();
    });
    // The probe's calls all happen inside addFiles, so the probe can be disconnected right after
    // it returns.
    window->fileListPanel()->addFiles(paths);
    QObject::disconnect(probe);
    EXPECT_EQ(whileBusy, (QList<bool>{false, false}));
    EXPECT_TRUE(button->isEnabled()) << "the list is whole: the search may start";
}

TEST_F(OccurrenceTabFixture, EditorMenuTakesTextLineBreakAndCase) {
    // The file holds "a\nb" once with an LF break and once as "a\r\nb". An LF-only search finds
    // just the first, at 1,1.
    window->fileListPanel()->appendPaths({files.write("a.txt", "a\nb a\r\nb")});
    window->memo1()->setPlainText(QStringLiteral("a\nb"));
    // The find editor's line-break label picks the list item; LF here.
    if (auto* label = window->findChild<QLabel*>(QStringLiteral("memo1_breakline"))) label->setText(QStringLiteral("LF"));
    // The text tab's case box is unchecked, and the request must copy that choice into the
    // occurrences tab's own case box.
    control<QCheckBox>("velikost")->setChecked(false);
    // Emitting the editor menu's signal must switch to the occurrences tab and start the search on
    // the editor's text, line break and case setting.
    Q_EMIT window->occurrencesRequested(window->memo1());
    waitForEnd();
    EXPECT_EQ(window->currentTab(), ui::TForm1::OccurrenceTab);
    EXPECT_FALSE(control<QCheckBox>("sonda_rozlisuj")->isChecked());
    ASSERT_EQ(panel()->model()->rowCount(), 1);
    EXPECT_EQ(panel()->model()->row(0).position, QStringLiteral("1,1"));
}

// Eight stored texts plus one new search text show that the history holds eight entries: "text 1"
// drops out and the new text goes to the end.
TEST_F(OccurrenceTabFixture, HistoryKeepsEightAndTheMenuShowsNewestFirst) {
    const QString path = settings::configPath();
    for (int i = 1; i <= 8; ++i) settings::addSearchTextEntry(path, QStringLiteral("text %1").arg(i));
    // At 61 characters the text is one longer than the 60 that a menu caption shows, so the
    // caption is cut and gets "...".
    const QString longText = QString(61, QLatin1Char('x'));
    window->fileListPanel()->appendPaths({files.write("a.txt", "xx")});
    control<QTextEdit>("memo1sonda")->setPlainText(longText);
    control<QPushButton>("Button11")->click();
    waitForEnd();
    const QStringList lines = historyLines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("text 2"));
    EXPECT_EQ(lines.last(), longText);

    panel()->prepareSearchTextMenu();
    QMenu* menu = panel()->searchTextMenu();
    // History items are looked up by object name; item 1 is the newest, the last line of the file.
    auto item = [menu](int n) { return menu->findChild<QAction*>(QStringLiteral("submenu_old%1").arg(n)); };
    // The first text of the file goes to the last item: the newest stands on top.
    EXPECT_EQ(item(8)->text(), QStringLiteral("text 2"));
    EXPECT_EQ(item(1)->text(), QString(60, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_TRUE(item(1)->isVisible());
    control<QTextEdit>("memo1sonda")->clear();
    // Choosing a cut item puts the whole stored text back into the box, not its shortened caption.
    item(1)->trigger();
    EXPECT_EQ(control<QTextEdit>("memo1sonda")->toPlainText(), longText);
}

TEST_F(OccurrenceTabFixture, SettingsWindowNeedsALimitOfAtLeastOne) {
    // The settings window rejects a limit of 0 with a message and stays open; 12 is taken, read
    // back through limit() and the window closes.
    ui::TForm6* form = panel()->settingsWindow();
    form->limitEdit()->setText(QStringLiteral("0"));
    QStringList messages;
    ModalDriver<QMessageBox> driver;
    driver.then([&](QMessageBox* m) {
        messages.append(m->text());
        m->accept();
    });
    form->show();
    form->confirm();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Max počet musí být alespoň 1")});
    EXPECT_TRUE(form->isVisible());
    form->limitEdit()->setText(QStringLiteral("12"));
    form->confirm();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->limit(), 12);
    // Digits only.
    int pos = 0;
    QString typed = QStringLiteral("1a2");
    // The validator of beforeEdit turns down any text containing a non-digit and accepts digits
    // only.
    EXPECT_EQ(form->beforeEdit()->validator()->validate(typed, pos), QValidator::Invalid);
    typed = QStringLiteral("12");
    EXPECT_EQ(form->beforeEdit()->validator()->validate(typed, pos), QValidator::Acceptable);
}

TEST_F(OccurrenceTabFixture, StopAsksAndKeepsWhatWasFound) {
    QStringList paths;
    // Each file has 20000 bytes before its find, which keeps the search running long enough for
    // the second click to come while it runs.
    for (int i = 0; i < 40; ++i) paths << files.write(QStringLiteral("f%1.txt").arg(i), QByteArray(20000, 'a') + "abc");
    window->fileListPanel()->appendPaths(paths);
    control<QTextEdit>("memo1sonda")->setPlainText(QStringLiteral("abc"));
    QString asked;
    ModalDriver<ui::TMyDialog> question;
    // The stop question is answered by the button whose caption reads "Zastavit"; its title is
    // kept for the check.
    question.then([&asked](ui::TMyDialog* d) {
        asked = d->windowTitle();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Zastavit")) b->click();
    });
    auto* button = control<QPushButton>("Button11");
    button->click();
    button->click(); // while it runs: the stop question
    waitForEnd();
    EXPECT_EQ(asked, QStringLiteral("Zastavit hledání"));
    EXPECT_EQ(button->text(), QStringLiteral("&Zobraz výskyty"));
    EXPECT_TRUE(button->isEnabled());
    // Stopping keeps the rows found so far; with 40 files of one find each, there can be at most
    // 40.
    EXPECT_LE(panel()->model()->rowCount(), 40);
    EXPECT_TRUE(control<QLabel>("Label4")->text().startsWith(QStringLiteral("Celkem ")));
}

TEST_F(OccurrenceTabFixture, UnreadableFilesAreListedInAMessageEvenWithoutAConfigFile) {
    // The data folder cannot hold qx.cfg: the history is not written, the message still shows.
    const QString bad = files.write("bad.txt", "abc \xFF\xFE");
    window->fileListPanel()->appendPaths({bad});
    control<QTextEdit>("memo1sonda")->setPlainText(QStringLiteral("abc"));
    control<QCheckBox>("sonda_nacistUTF8")->setChecked(true);
    // Makes the data folder read-only so the history cannot be written. Its write permission is
    // restored right after the search, before any ASSERT can end the test.
    QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::ExeOwner);
    QStringList messages;
    ModalDriver<QMessageBox> driver;
    driver.then([&](QMessageBox* m) {
        messages.append(m->text());
        m->accept();
    });
    control<QPushButton>("Button11")->click();
    waitForEnd();
    QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Exactly one box appears, even though writing the history fails.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Chyba načtení souborů: ") + bad)) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("zrušit volbu")));
}
