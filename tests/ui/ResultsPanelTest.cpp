/*
 * Tests drive the window's results tab through its TResultsPanel. A run is fed in as runStarted,
 * then one setRow per file, then runEnded, and the tests check the table, the four counters, the
 * filter radio buttons, the side buttons and the row menu. The fixture takes the panel from the
 * window that each test builds, and drops the pointer before the base teardown. Tests that touch
 * files, the environment, the editor, the program starter or the backup file set these up
 * themselves. Modal message boxes and dialogs are answered through ModalDriver handlers, queued in
 * the order the dialogs appear.
 */
#include "ModalDriver.h"
#include "WindowFixture.h"
#include "engine/Backup.h"
#include "platform/DataFolder.h"
#include "platform/OutsidePrograms.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/ExternalViewers.h"
#include "ui/log/LogView.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/results/ResultsPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>

using quorvex::engine::ResultRow;
using quorvex::test::EnvScope;
using quorvex::test::ModalDriver;
using quorvex::test::TempDir;
using quorvex::ui::TForm1;
using quorvex::ui::TResultsPanel;

namespace {

// Both encoding columns are always "ANSI". counts defaults to "1x", and tests pass "0x" or an
// empty string for files without a find or a replacement.
ResultRow row(const QString& path, const QString& status, const QString& counts = QStringLiteral("1x")) {
    return {path, status, QStringLiteral("ANSI"), QStringLiteral("ANSI"), counts};
}

class ResultsPanelFixture : public quorvex::test::DataWindowFixture {
protected:
    void SetUp() override {
        // The base SetUp builds the window, so the panel can only be fetched after it.
        DataWindowFixture::SetUp();
        panel = window->resultsPanel();
    }
    void TearDown() override {
        // The pointer is cleared first, so the fixture holds nothing into the window once the base
        // teardown runs.
        panel = nullptr;
        DataWindowFixture::TearDown();
    }

    // A replacement run over `rows` that went through every file.
    void run(const QList<ResultRow>& rows, int notFound, int failed) {
        // runStarted(n) adds n data rows under the fixed row 0 (4 files give rowCount 5), which is
        // why data rows are addressed from 1.
        panel->runStarted(int(rows.size()), true);
        for (int i = 0; i < rows.size(); ++i) panel->setRow(i + 1, rows.at(i));
        // stopped is false and processed equals the row count, so no row is trimmed. The counters
        // follow these arguments: kMixedRun with 6, 3 and 1 shows (6), (3), (3) and (1).
        panel->runEnded(QStringLiteral("summary"), false, int(rows.size()), notFound, failed);
    }

    QStringList shownPaths() const {
        QStringList paths;
        // Only paths are kept, so comparisons ignore the status and count columns.
        for (const ResultRow& r : panel->shownRows()) paths.append(r.path);
        return paths;
    }
    QString counter(const char* name) const { return control<QLabel>(name)->text(); }
    // QList::value with index -1 gives an empty string when the log has no lines, instead of
    // reading out of range.
    QString lastLogLine() const { return window->logView()->lines().value(window->logView()->lines().size() - 1); }

    // Owned by the window and never deleted here.
    TResultsPanel* panel = nullptr; // the window's own
};

// Three changed, two without a find, one that failed before any replacement.
const QList<ResultRow> kMixedRun{
    row("/d/a.txt", "OK"),     row("/d/b.txt", "text nenalezen", "0x"), row("/d/c.txt", "OK"),
    row("/d/d.txt", "binární soubor", ""), row("/d/e.txt", "text not found", "0x"), row("/d/f.txt", "OK"),
};

} // namespace

TEST_F(ResultsPanelFixture, ControlsCarryTheirNamesAndStartValues) {
    QTableWidget* table = panel->table();
    EXPECT_EQ(table->objectName(), QStringLiteral("sg_vysledky"));
    EXPECT_EQ(table->parentWidget(), window->tabPanel(TForm1::ResultsTab));
    EXPECT_EQ(table->columnCount(), 5);
    EXPECT_EQ(table->rowCount(), 1);
    // The loop starts at column 1, so the first array entry is never compared.
    const int startWidths[5] = {60, 50, 30, 30, 96};
    for (int c = 1; c < 5; ++c) EXPECT_EQ(table->columnWidth(c), startWidths[c]) << c;
    for (const char* name : {"vse_count", "jenOK_count", "jenz_count", "jench_count"}) EXPECT_EQ(counter(name), QStringLiteral("(0)"));
    EXPECT_TRUE(control<QRadioButton>("vse")->isChecked());
    EXPECT_TRUE(control<QWidget>("Panel5")->isAncestorOf(control<QWidget>("zobraz_box")));
    // A fresh data folder holds no backup file, so the restore button starts off.
    EXPECT_FALSE(control<QPushButton>("Button19")->isEnabled()) << "no backup file yet";
    EXPECT_EQ(panel->resultMenu(), control<QMenu>("PopupMenu4"));
    for (const char* entry : {"pop_open_in_notepad", "pop_open_in", "pop_open_in2", "pop_export"})
        EXPECT_NE(action("PopupMenu4", entry), nullptr) << entry;
}

TEST_F(ResultsPanelFixture, RunFillsRowsAndTheStatusPicksTheRowColour) {
    panel->setCountsColumnWidth(130);
    panel->runStarted(4, true);
    EXPECT_EQ(panel->table()->rowCount(), 5);
    // While a run is open, every counter reads "(?)" instead of a number.
    for (const char* name : {"vse_count", "jenOK_count", "jenz_count", "jench_count"}) EXPECT_EQ(counter(name), QStringLiteral("(?)"));
    panel->setRow(1, row("/d/a.txt", "OK"));
    panel->setRow(2, row("/d/b.txt", "text not found"));
    panel->setRow(3, row("/d/c.txt", "nelze otevřít"));
    // Row 9 lies past the last row, 4; the call neither adds rows nor fails.
    panel->setRow(9, row("/d/x.txt", "OK")); // outside the table: ignored
    EXPECT_EQ(panel->table()->rowCount(), 5);
    // shownRows leaves out the fixed row, so its index 2 is table row 3.
    EXPECT_EQ(panel->shownRows().at(2), row("/d/c.txt", "nelze otevřít"));

    window->resize(1000, 760);
    window->show();
    window->showTab(TForm1::ResultsTab);
    // The table must be shown and laid out before grab gives real pixels; processEvents lets the
    // pending show and layout events run.
    QApplication::processEvents();
    // A selected cell would be painted in the highlight colour and hide the row colour.
    panel->table()->clearSelection();
    const QImage image = panel->table()->grab().toImage();
    // A point of the counts cell away from its text and grid lines.
    auto background = [&](int r) {
        const QRect cell = panel->table()->visualRect(panel->table()->model()->index(r, 4));
        // visualRect is in viewport coordinates while grab images the whole table with header and
        // frame, so the point is mapped from the viewport to the table.
        return QColor(image.pixel(panel->table()->viewport()->mapTo(panel->table(), QPoint(cell.right() - 4, cell.center().y()))));
    };
    const QColor buttonFace = panel->table()->palette().color(QPalette::Button);
    EXPECT_EQ(background(0), buttonFace) << "the fixed row";
    // Each status gives its own row colour, checked here for the rows filled by setRow 1 to 3.
    EXPECT_EQ(background(1), QColor(0xF9, 0xFF, 0xE1));
    EXPECT_EQ(background(2), QColor(0xFC, 0xBA, 0xBA));
    EXPECT_EQ(background(3), QColor(0xF5, 0x80, 0x80));
    // Row 4 was never filled, so it keeps the button colour like the fixed row.
    EXPECT_EQ(background(4), buttonFace) << "a file not processed yet";
}

TEST_F(ResultsPanelFixture, CountersAndFiltersOfAMixedRun) {
    run(kMixedRun, 3, 1);
    EXPECT_EQ(counter("vse_count"), QStringLiteral("(6)"));
    EXPECT_EQ(counter("jenOK_count"), QStringLiteral("(3)"));
    EXPECT_EQ(counter("jenz_count"), QStringLiteral("(3)"));
    EXPECT_EQ(counter("jench_count"), QStringLiteral("(1)"));
    // runEnded also switches the window to the results tab.
    EXPECT_EQ(window->currentTab(), TForm1::ResultsTab);
    EXPECT_EQ(control<QLabel>("souhrn")->text(), QStringLiteral("summary"));

    // "vše" right after the run changes nothing.
    control<QRadioButton>("vse")->click();
    EXPECT_EQ(panel->shownRows(), kMixedRun);

    control<QRadioButton>("jenOK")->click();
    EXPECT_EQ(shownPaths(), (QStringList{"/d/a.txt", "/d/c.txt", "/d/f.txt"}));
    // d.txt shows under both jenz and jench, so the filters can overlap.
    control<QRadioButton>("jenz")->click(); // reads the run's rows, not the filtered table
    EXPECT_EQ(shownPaths(), (QStringList{"/d/b.txt", "/d/d.txt", "/d/e.txt"}));
    // A click on a counter acts as a click on its radio button.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control<QLabel>("jench_count"), &release);
    EXPECT_TRUE(control<QRadioButton>("jench")->isChecked());
    EXPECT_EQ(panel->shownRows(), (QList<ResultRow>{kMixedRun.at(3)}));
    EXPECT_EQ(counter("vse_count"), QStringLiteral("(6)")) << "filters leave the counters alone";

    QList<QStringList> work;
    QObject::connect(panel, &TResultsPanel::workWithShown, [&](const QStringList& paths) { work.append(paths); });
    // The button emits workWithShown with the paths of the rows the current filter shows, here
    // only d.txt.
    control<QPushButton>("btn_work_with_shown")->click();
    EXPECT_EQ(work, QList<QStringList>{QStringList{"/d/d.txt"}});

    control<QRadioButton>("vse")->click();
    // Going back to vse restores the full list in its first order after two filters.
    EXPECT_EQ(panel->shownRows(), kMixedRun) << "all rows back, in the run's order";

    // A filter without a match shows one empty row; the next run forgets the old rows.
    run({row("/d/g.txt", "OK")}, 0, 0);
    // The only row is OK, so filter 3 matches nothing and leaves a single default-constructed row.
    panel->applyFilter(3);
    EXPECT_EQ(panel->shownRows(), QList<ResultRow>{ResultRow{}});
    control<QRadioButton>("vse")->click();
    // vse brings back only g.txt; the rows of kMixedRun are gone after the new run.
    EXPECT_EQ(shownPaths(), QStringList{"/d/g.txt"});
}

TEST_F(ResultsPanelFixture, ErrorAfterCountedReplacementsIsChangedInCountsButFilteredAsFaulty) {
    // The run counted replacements for b.txt before writing it failed: not among the files
    // without a replacement.
    run({row("/d/a.txt", "OK"), row("/d/b.txt", "nelze zapisovat", "2x")}, 0, 0);
    // b.txt is counted here even though its status is an error: 2 processed, 0 not found gives
    // (2).
    EXPECT_EQ(counter("jenOK_count"), QStringLiteral("(2)"));
    panel->applyFilter(1);
    EXPECT_EQ(shownPaths(), QStringList{"/d/a.txt"});
    panel->applyFilter(2);
    // b.txt passes filters 2 and 3 but not filter 1, although its count is "2x".
    EXPECT_EQ(shownPaths(), QStringList{"/d/b.txt"});
    panel->applyFilter(3);
    EXPECT_EQ(shownPaths(), QStringList{"/d/b.txt"});
}

TEST_F(ResultsPanelFixture, RunEndTrimsRowsTheStoppedRunDidNotReach) {
    // runStarted resets the filter to vse, as the check after runEnded shows.
    panel->applyFilter(3); // a filter from before the run is not kept
    panel->runStarted(5, true);
    panel->setRow(1, row("/d/a.txt", "OK"));
    panel->setRow(2, row("/d/b.txt", "OK"));
    // A stopped run with 2 processed trims the 3 rows it never reached.
    panel->runEnded(QStringLiteral("s"), true, 2, 0, 0);
    EXPECT_EQ(shownPaths(), (QStringList{"/d/a.txt", "/d/b.txt"}));
    EXPECT_TRUE(control<QRadioButton>("vse")->isChecked());

    panel->runStarted(3, true);
    // With nothing processed, the fixed row and one empty data row stay, so rowCount is 2.
    panel->runEnded(QStringLiteral("s"), true, 0, 0, 0);
    EXPECT_EQ(panel->table()->rowCount(), 2) << "one empty data row stays";

    // A completed run keeps its rows as they are.
    panel->runStarted(3, true);
    panel->setRow(1, row("/d/a.txt", "OK"));
    // stopped is false, so all 3 data rows stay even though only row 1 was filled.
    panel->runEnded(QStringLiteral("s"), false, 3, 2, 0);
    EXPECT_EQ(panel->table()->rowCount(), 4);
}

TEST_F(ResultsPanelFixture, CountersArePlacedForTheLanguageAtRunEnd) {
    // These are the left edges of the first and third counter labels.
    auto lefts = [&] { return std::pair{control<QLabel>("vse_count")->x(), control<QLabel>("jenz_count")->x()}; };
    run(kMixedRun, 3, 1);
    EXPECT_EQ(lefts(), (std::pair{57, 95}));

    // Switching the language relabels the controls at once, without a new run.
    window->langToClick();
    ASSERT_TRUE(quorvex::ui::englishActive());
    EXPECT_EQ(control<QRadioButton>("jenz")->text(), QStringLiteral("unchanged"));
    EXPECT_EQ(control<QPushButton>("Button19")->text(), QStringLiteral("restore from backup"));
    EXPECT_EQ(control<QPushButton>("btn_work_with_shown")->toolTip(), QStringLiteral("Moves the displayed files to a list of files to work with"));
    // The labels move as soon as the language switches, not only at the next run end.
    EXPECT_EQ(lefts(), (std::pair{54, 100})) << "the labels move with the switch";
    panel->runStarted(1, true);
    panel->runEnded(QStringLiteral("s"), true, 0, 0, 0);
    // A later run end in English keeps the positions that the switch set.
    EXPECT_EQ(lefts(), (std::pair{54, 100}));
    // Every radio button ends where its counter begins, so the counter gets the click.
    for (const char* radio : {"vse", "jenOK", "jenz", "jench"}) {
        QWidget* button = control<QWidget>(radio);
        QWidget* count = control<QWidget>((QByteArray(radio) + "_count").constData());
        // geometry().right() is the last pixel column inside the button, so <= means the button
        // and the counter do not overlap.
        EXPECT_LE(button->geometry().right(), count->x()) << radio;
    }
}

TEST_F(ResultsPanelFixture, TableTakesThePanelWidthLessTheSidePanel) {
    window->resizeOuter(1100, 800);
    window->showTab(TForm1::ResultsTab);
    run(kMixedRun, 3, 1);
    QTableWidget* table = panel->table();
    const int panelWidth = window->tabPanel(TForm1::ResultsTab)->width();
    // The table's width is tied to the tab panel's width after a resize.
    EXPECT_EQ(table->width(), panelWidth - 164);
    int sum = 0;
    for (int c = 0; c < 5; ++c) sum += table->columnWidth(c);
    // The five columns plus 4 pixels must equal the table width inside both frame edges.
    EXPECT_EQ(sum + 4, table->width() - 2 * table->frameWidth());

    panel->setCountsColumnWidth(130);
    // Column 4 keeps the set width, so the other columns absorb the difference and the sum still
    // fills the table.
    panel->fitColumns();
    EXPECT_EQ(table->columnWidth(4), 130);
    sum = 0;
    for (int c = 0; c < 5; ++c) sum += table->columnWidth(c);
    EXPECT_EQ(sum + 4, table->width() - 2 * table->frameWidth());
    // The side panel starts at or after the table's last pixel column.
    EXPECT_GE(control<QWidget>("Panel5")->x(), table->geometry().right()) << "the side panel does not cover the table";
}

TEST_F(ResultsPanelFixture, ExportWritesTheShownRowsToNumberedFilesOnTheDesktop) {
    TempDir home;
    // HOME and XDG_CONFIG_HOME point into the temporary directory, so the Desktop folder and the
    // settings resolve there for this test only.
    EnvScope homeVar("HOME", QFile::encodeName(home.path()).constData());
    EnvScope config("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config").constData());
    EnvScope codePage("QUORVEX_ANSI_CODEPAGE", nullptr);
    // The export writes into Desktop, so the folder must exist first.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Desktop")));
    const QString desktop = home.path() + QStringLiteral("/Desktop");

    // These rows test a space, quotes and a non-ASCII name in the export.
    run({row("/d/my notes.txt", "OK", "2x 1x"), row("/d/\"q\".txt", "text nenalezen", "0x"), row("/d/č.txt", "OK", "3x")}, 1, 0);
    // Filter 1 keeps the two OK rows, so the quoted-name row must not reach the file.
    panel->applyFilter(1);
    QStringList messages;
    ModalDriver<QMessageBox> driver;
    auto answer = [&](QMessageBox* box) {
        messages.append(box->text());
        box->accept();
    };
    // There is one answer for each export message box, three in all.
    driver.then(answer).then(answer).then(answer);

    control<QPushButton>("btn_export_csv")->click();
    const QString first = desktop + QStringLiteral("/qx_export1.csv");
    // Fields are separated by ';' and lines end in CRLF. A field with a space is quoted, and the
    // non-ASCII name is written as a single byte.
    EXPECT_EQ(TempDir::read(first), QByteArray("\"/d/my notes.txt\";OK;ANSI;ANSI;\"2x 1x\"\r\n/d/\xE8.txt;OK;ANSI;ANSI;3x\r\n"));
    EXPECT_EQ(messages.value(0), QStringLiteral("Výsledky exportovány do ") + first);
    // The log line for a successful export ends in "...ok" after the file name.
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral("Exportuji výsledky do ") + first + QStringLiteral("...ok")));

    // The row menu's "Export" on this tab is the same export, with the next number.
    panel->resultMenu()->findChild<QAction*>(QStringLiteral("pop_export"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("/qx_export2.csv")));

    // When every name is taken the last one is reused; a read-only one is reported and kept.
    for (int n = 3; n < 9999; ++n) QFile(desktop + QStringLiteral("/qx_export%1.csv").arg(n)).open(QIODevice::WriteOnly);
    const QString last = desktop + QStringLiteral("/qx_export9999.csv");
    {
        QFile f(last);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    // The last name is made read-only, so the export into it fails.
    QFile::setPermissions(last, QFile::ReadOwner);
    control<QPushButton>("btn_export_csv")->click();
    // The failed export leaves the old content untouched. The third message names the file, and
    // the log line ends in "..." without "ok".
    EXPECT_EQ(TempDir::read(last), QByteArray("mine"));
    EXPECT_TRUE(messages.value(2).startsWith(QStringLiteral("Výsledky nelze uložit do ") + last)) << messages.value(2).toStdString();
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral("Exportuji výsledky do ") + last + QStringLiteral("...")));
}

TEST_F(ResultsPanelFixture, RowMenuSelectsTheRowUnderTheMouse) {
    run(kMixedRun, 3, 1);
    QTableWidget* table = panel->table();
    // Data row 3 of kMixedRun is c.txt.
    const QRect third = table->visualRect(table->model()->index(3, 1));
    // The signal is emitted directly, as a right click would emit it.
    Q_EMIT table->customContextMenuRequested(third.center());
    EXPECT_EQ(table->currentRow(), 3);
    EXPECT_EQ(panel->selectedPath(), QStringLiteral("/d/c.txt"));
    EXPECT_TRUE(panel->resultMenu()->isVisible());
    // The menu stays open after the request, so it is closed before the next one.
    panel->resultMenu()->close();

    // Row 0 is the fixed row: it cannot be selected and gives no path.
    table->clearSelection();
    Q_EMIT table->customContextMenuRequested(table->visualRect(table->model()->index(0, 0)).center());
    // Nothing is selected, so the path is empty.
    EXPECT_TRUE(panel->selectedPath().isEmpty());
    panel->resultMenu()->close();

    QStringList upload;
    QObject::connect(panel, &TResultsPanel::uploadFileRequested, [&](const QString& path) { upload.append(path); });
    // The upload action is triggered with the results tab current.
    window->showTab(TForm1::ResultsTab);
    table->selectRow(1);
    panel->resultMenu()->findChild<QAction*>(QStringLiteral("pop_upload_file"))->trigger();
    // The action emits uploadFileRequested with the path of the selected row 1.
    EXPECT_EQ(upload, QStringList{"/d/a.txt"});
}

TEST_F(ResultsPanelFixture, RestoreButtonFollowsTheBackupFileAndRestoresAfterYes) {
    TempDir files;
    const QString a = files.write(QStringLiteral("a.txt"), "new a");
    const QString b = files.write(QStringLiteral("b c.txt"), "new b");
    {
        // The block scope closes the backup file before the window reads it.
        quorvex::engine::CommonBackupFile backup;
        ASSERT_TRUE(backup.open(quorvex::engine::backupFilePath()));
        backup.prepareForTextFile();
        // The old content holds CR, LF and control bytes, so the restore is checked byte for byte.
        ASSERT_TRUE(backup.appendRecord(a, QByteArray("old a\r\n\x05\x04")));
        ASSERT_TRUE(backup.markCommitting(backup.lastRecordId()));
        ASSERT_TRUE(backup.appendRecord(b, QByteArray("old b")));
        ASSERT_TRUE(backup.markCommitting(backup.lastRecordId()));
    }
    QPushButton* restore = control<QPushButton>("Button19");
    auto selectResults = [&] {
        // QTabWidget emits no change for an index that is already current, so the test switches
        // away and back to make the panel check the backup file again.
        window->tabs()->setCurrentIndex(TForm1::TextTab);
        window->tabs()->setCurrentIndex(TForm1::ResultsTab);
    };
    selectResults();
    ASSERT_TRUE(restore->isEnabled());

    auto press = [](const char* caption) {
        // press returns a handler that clicks each dialog button with the given caption.
        return [caption](quorvex::ui::TMyDialog* dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QLatin1String(caption)) button->click();
        };
    };
    ModalDriver<quorvex::ui::TMyDialog> driver;
    driver.then(press("Ne"));
    restore->click();
    // The first answer leaves a.txt as it is.
    EXPECT_EQ(TempDir::read(a), QByteArray("new a"));

    driver.then(press("Ano"));
    restore->click();
    // handled counts every dialog answered, one per click.
    EXPECT_EQ(driver.handled(), 2);
    EXPECT_EQ(TempDir::read(a), QByteArray("old a\r\n\x05\x04"));
    EXPECT_EQ(TempDir::read(b), QByteArray("old b"));
    // section(' ', -4) takes the last four words of the log line.
    EXPECT_EQ(lastLogLine().section(QLatin1Char(' '), -4), QStringLiteral("úspěšně obnoveno 2 souborů"));
    EXPECT_TRUE(restore->isEnabled()) << "the backup stays for another restore";
    // The progress bar is hidden again after the restore.
    EXPECT_FALSE(control<QWidget>("ProgressBar1")->isVisible());

    // Without the backup file the button is off after the next visit of the tab.
    ASSERT_TRUE(QFile::remove(quorvex::engine::backupFilePath()));
    selectResults();
    // The file was removed, so the next visit to the tab turns the button off.
    EXPECT_FALSE(restore->isEnabled());
}

TEST_F(ResultsPanelFixture, RunningDisablesTheFiltersAndUploadNeedsPaths) {
    panel->setRunning(true);
    // While a run is busy, the filter box is disabled.
    EXPECT_FALSE(control<QWidget>("zobraz_box")->isEnabled());
    panel->setRunning(false);
    EXPECT_TRUE(control<QWidget>("zobraz_box")->isEnabled());

    panel->runStarted(3, true);
    // The run has 3 processed rows but none filled, so every shown row is empty.
    panel->runEnded(QString(), false, 3, 3, 0);
    QList<QStringList> upload;
    QObject::connect(panel, &TResultsPanel::uploadShownRequested, [&](const QStringList& paths) { upload.append(paths); });
    QString message;
    ModalDriver<QMessageBox> driver;
    driver.then([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    control<QPushButton>("btn_upload_selected")->click();
    EXPECT_EQ(message, QStringLiteral("Seznam výsledků je prázdný"));
    // An empty list gives a message and no uploadShownRequested.
    EXPECT_TRUE(upload.isEmpty());

    // setRow still fills a row after runEnded, and the upload then sends only that row's path.
    panel->setRow(2, row("/d/b.txt", "OK"));
    panel->setUploadAvailable(true);
    QWidget* work = control<QWidget>("btn_work_with_shown");
    // Once upload is available, the work button sits below the upload button.
    EXPECT_GT(work->y(), control<QWidget>("btn_upload_selected")->geometry().bottom()) << "the buttons make room for it";
    control<QPushButton>("btn_upload_selected")->click();
    EXPECT_EQ(upload, QList<QStringList>{QStringList{"/d/b.txt"}});
}

TEST_F(ResultsPanelFixture, DoubleClickOpensTheRowsFileInTheEditor) {
    TempDir files;
    const QString editor = files.write(QStringLiteral("editor"), "#!/bin/sh\n");
    // The editor file must be executable to count as a configured editor.
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    quorvex::ui::setConfiguredEditor(editor);
    QList<QStringList> started;
    // The starter records the program and arguments instead of running them, and reports success.
    quorvex::platform::setProgramStarter([&](const QString& program, const QStringList& args) {
        started.append(QStringList{program} + args);
        return true;
    });
    const QString existing = files.write(QStringLiteral("a b.txt"), "x");
    panel->runStarted(3, true);
    panel->setRow(1, row(existing, "OK"));
    panel->setRow(2, row(files.file(QStringLiteral("gone.txt")), "OK"));

    QTableWidget* table = panel->table();
    // None of these rows opens anything: the fixed row, a file that does not exist, and a row that
    // was never filled.
    for (int r : {0, 2, 3}) Q_EMIT table->cellDoubleClicked(r, 1); // fixed row, missing file, empty row
    EXPECT_TRUE(started.isEmpty());
    // A double click on any column of a filled row with an existing file opens that file.
    Q_EMIT table->cellDoubleClicked(1, 3);
    ASSERT_EQ(started.size(), 1);
    // The path with a space must reach the starter as one whole argument.
    EXPECT_TRUE(started.at(0).contains(existing));

    // Both settings are process-wide, so they are reset for later tests.
    quorvex::platform::setProgramStarter({});
    quorvex::ui::setConfiguredEditor(QString());
}
