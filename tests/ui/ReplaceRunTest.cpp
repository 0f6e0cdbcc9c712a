// A replacement run driven through the real window: files into the list, the start button, the
// Results table, the ask dialog and the stop question.
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "core/Base64Text.h"
#include "engine/forms/TForm2.h"
#include "platform/DataFolder.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/log/LogView.h"
#include "ui/window/MemoEdit.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/window/ReplaceCommand.h"
#include "ui/results/ResultsPanel.h"
#include "engine/MarkerColours.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QUrl>
#include <QTabBar>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace quorvex;
using quorvex::test::ModalDriver;
using quorvex::test::TempDir;

namespace {

// Fixture for replacement runs. It has accessors for the file list, the Results panel and the
// start button Button3, and helpers to type the find text, run to the end and read the table, the
// counters and the log.
class ReplaceRun : public quorvex::test::DataWindowFixture {
protected:

    ui::TFileListPanel& list() { return *window->fileListPanel(); }
    ui::TResultsPanel& results() { return *window->resultsPanel(); }
    QPushButton* button3() { return control<QPushButton>("Button3"); }

    // Clearing and resetting the character format before typing means the find text carries no
    // colour left over from earlier text, which could otherwise be read as a special-definition
    // marker.
    void typeFind(const QString& text) {
        window->memo1()->clear();
        window->memo1()->setCurrentCharFormat(ui::TMemoEdit::normalFormat());
        window->memo1()->insertPlainText(text);
    }

    // Clicks the start button and waits until the run has ended and the window is idle again.
    bool runToEnd(int timeoutMs = 20000) {
        // Connected before the click, so a run that finishes during click() is not missed.
        bool ended = false;
        auto connection = QObject::connect(window->replaceCommand(), &ui::TReplaceCommand::runFinished,
                                           [&ended] { ended = true; });
        button3()->click();
        QElapsedTimer clock;
        clock.start();
        // The first loop waits while the command reports running. The second keeps pumping until
        // runFinished has arrived, which can come after running() turns false. Both stop at the
        // timeout.
        while (!ended && window->replaceCommand()->running() && clock.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while (!ended && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Dropped so the lambda never writes to this frame's flag after the helper has returned.
        QObject::disconnect(connection);
        return ended;
    }

    // Returns an empty string for a cell without an item, so a missing row reads as "" instead of
    // crashing.
    QString cell(int row, int column) {
        QTableWidgetItem* item = results().table()->item(row, column);
        return item ? item->text() : QString();
    }

    QString counter(const char* name) { return control<QLabel>(name)->text(); }

    // Gives an empty string when no log view is active, so contains() checks fail instead of
    // dereferencing nothing.
    QString logText() { return ui::activeLogView() ? window->logView()->toPlainText() : QString(); }

    TempDir files;
};

} // namespace

// With only the placeholder in the list, a message box refuses the start; no run begins and the
// button keeps its start caption.
TEST_F(ReplaceRun, EmptyListIsRefused) {
    ModalDriver<QMessageBox> messages;
    QString shown;
    messages.then([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    button3()->click(); // the list holds only its placeholder
    EXPECT_EQ(shown, QString::fromUtf8("Nejdřív vyberte soubory"));
    EXPECT_FALSE(window->replaceCommand()->running());
    EXPECT_EQ(button3()->text(), QString::fromUtf8("&Proveď nahrazení"));
}

// A run over three files with an empty replacement deletes every hit. The test then checks the
// Results table, its counters and filters, the CSV export, and the restore from the backup that
// the run left.
TEST_F(ReplaceRun, BrowserAddThenRunDeletesHitsAndFillsResults) {
    const QString a = files.write("a.txt", "abc abc x\r\n");
    const QString b = files.write("b.txt", "nothing here\r\n");
    const QString c = files.write("c.txt", "abcabc");
    list().setBrowserFolder(files.path());
    list().setMask("*.txt");
    control<QPushButton>("Button4")->click(); // "<--všechny"
    ASSERT_EQ(list().runPaths(), (QStringList{a, b, c}));

    typeFind("abc"); // the replace editor keeps its placeholder: the hits are deleted
    ASSERT_TRUE(runToEnd());
    // Both "abc" are deleted and the blanks around them stay: "abc abc x" becomes "  x" with two
    // leading blanks. In c.txt the two adjacent hits leave an empty file.
    EXPECT_EQ(TempDir::read(a), QByteArray("  x\r\n"));
    EXPECT_EQ(TempDir::read(b), QByteArray("nothing here\r\n"));
    EXPECT_EQ(TempDir::read(c), QByteArray(""));
    EXPECT_TRUE(window->memo2()->toPlainText().isEmpty());

    EXPECT_EQ(window->currentTab(), ui::TForm1::ResultsTab);
    // Data rows start at row 1, and rows 1 to 3 follow the list order a, b, c; that is four table
    // rows in all.
    EXPECT_EQ(cell(1, 0), a);
    EXPECT_EQ(cell(1, 1), "OK");
    EXPECT_EQ(cell(1, 4), "2x");
    EXPECT_EQ(cell(2, 1), "text nenalezen");
    EXPECT_EQ(results().table()->item(2, 1)->toolTip(), "text nenalezen"); // whole, though the column cuts it
    EXPECT_EQ(cell(3, 4), "2x");
    // The counters read 3 files in all, 2 changed and 1 without the text.
    EXPECT_EQ(counter("vse_count"), "(3)");
    EXPECT_EQ(counter("jenOK_count"), "(2)");
    EXPECT_EQ(counter("jenz_count"), "(1)");
    EXPECT_EQ(counter("jench_count"), "(0)");
    EXPECT_EQ(button3()->text(), QString::fromUtf8("&Proveď nahrazení"));
    EXPECT_TRUE(button3()->isEnabled());
    EXPECT_TRUE(control<QWidget>("GroupBox_cfg")->isEnabled());
    EXPECT_TRUE(logText().contains(QString::fromUtf8("spuštěno nahrazování (3 souborů, jen1:false A/a:true")));
    EXPECT_TRUE(logText().contains("hotovo"));
    EXPECT_TRUE(QFileInfo::exists(platform::dataFile("qx_zaloha.dat")));

    // Filters show only the matching rows, "vše" brings all back in order.
    control<QRadioButton>("jenz")->click();
    // The "jenz" filter leaves row 0 and b.txt's row, so two rows in all.
    EXPECT_EQ(results().table()->rowCount(), 2);
    EXPECT_EQ(cell(1, 0), b);
    control<QRadioButton>("vse")->click();
    EXPECT_EQ(results().table()->rowCount(), 4);
    EXPECT_EQ(cell(3, 0), c);

    // Export with the desktop in a temporary home.
    TempDir home;
    QDir(home.path()).mkpath("Desktop");
    quorvex::test::EnvScope homeVar("HOME", QFile::encodeName(home.path()).constData());
    quorvex::test::EnvScope config("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config").constData());
    ModalDriver<QMessageBox> messages;
    messages.then([](QMessageBox* box) { box->accept(); });
    results().exportCsv();
    // One line per row as shown; "text nenalezen" has a blank, so it is quoted.
    QByteArray expected;
    for (int row = 1; row <= 3; ++row) {
        QStringList cells;
        for (int column = 0; column < 5; ++column) cells << cell(row, column);
        if (cells[1] == "text nenalezen") cells[1] = "\"text nenalezen\"";
        expected += cells.join(';').toLatin1() + "\r\n";
    }
    EXPECT_FALSE(cell(1, 2).isEmpty());
    EXPECT_EQ(TempDir::read(home.path() + "/Desktop/qx_export1.csv"), expected);

    // Restore from the backup brings the changed files back.
    window->showTab(ui::TForm1::TextTab);
    // The Results tab is reached through the tab bar this time, not showTab, and the restore
    // button must be enabled there.
    control<QTabBar>("karty_tabs")->setCurrentIndex(ui::TForm1::ResultsTab);
    ASSERT_TRUE(control<QPushButton>("Button19")->isEnabled());
    ModalDriver<ui::TMyDialog> question;
    // Answers the restore question with its first button, after which a.txt and c.txt hold their
    // original bytes again.
    question.then([](ui::TMyDialog* d) { d->findChildren<QPushButton*>().first()->click(); });
    control<QPushButton>("Button19")->click();
    EXPECT_EQ(TempDir::read(a), QByteArray("abc abc x\r\n"));
    EXPECT_EQ(TempDir::read(c), QByteArray("abcabc"));
}

// Ask mode stops at each of the three hits. Keep, change and keep leave only the middle "abc"
// replaced with "X", so Results reports 1x.
TEST_F(ReplaceRun, AskModeKeepChangeKeepThroughTheDialog) {
    const QString path = files.write("ask.txt", "abc\nabc\nabc\n");
    list().addFiles({path});
    typeFind("abc");
    window->memo2()->clear();
    window->memo2()->insertPlainText("X");
    control<QCheckBox>("ptejse")->setChecked(true);

    ModalDriver<ui::TForm2> dialog;
    QStringList infos;
    auto answer = [&infos](const char* button) {
        return [&infos, button](ui::TForm2* d) {
            infos << d->findChild<QLabel*>("info")->text();
            d->findChild<QPushButton*>(QLatin1String(button))->click();
        };
    };
    // The answers are queued in order: one callback for each dialog the run opens.
    dialog.then(answer("Button2")).then(answer("Button1")).then(answer("Button2"));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(dialog.handled(), 3);
    // The file is written back with CR LF line breaks.
    EXPECT_EQ(TempDir::read(path), QByteArray("abc\r\nX\r\nabc\r\n"));
    ASSERT_EQ(infos.size(), 3);
    // The third dialog reports 1 replaced out of 3 finds, since only the second answer changed
    // text.
    EXPECT_TRUE(infos[2].contains(QString::fromUtf8("    nahrazeno: 1    celkem nálezů: 3"))) << infos[2].toStdString();
    EXPECT_EQ(cell(1, 1), "OK");
    EXPECT_EQ(cell(1, 4), "1x");
    EXPECT_TRUE(control<QCheckBox>("ptejse")->isChecked());
}

TEST_F(ReplaceRun, StopQuestionAnsweredStopEndsTheRunEarly) {
    QStringList paths;
    // The zero-padded names (f000 to f399) keep the list order equal to the creation order, so
    // paths.last() is the last file the run would reach.
    for (int i = 0; i < 400; ++i) paths << files.write(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), "abc");
    list().addFiles(paths);
    typeFind("abc");
    window->memo2()->clear();
    window->memo2()->insertPlainText("X");

    bool ended = false;
    QObject::connect(window->replaceCommand(), &ui::TReplaceCommand::runFinished, [&ended] { ended = true; });
    ModalDriver<ui::TMyDialog> question;
    QString caption;
    bool button3DisabledAfterStop = false;
    question.then([&](ui::TMyDialog* d) {
        caption = d->windowTitle();
        d->findChildren<QPushButton*>().first()->click(); // "Zastavit"
    });
    // With 400 files the run is still going after start, which lets the second click reach it
    // mid-run.
    button3()->click(); // start
    ASSERT_TRUE(window->replaceCommand()->running());
    EXPECT_EQ(button3()->text(), QString::fromUtf8("&Přeruš"));
    button3()->click(); // stop: the run pauses and asks
    // Read right after the stop click. Either the button is disabled while the question is
    // pending, or the run has already ended.
    button3DisabledAfterStop = !button3()->isEnabled() || ended;
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    EXPECT_EQ(caption, QString::fromUtf8("Zastavit nahrazování"));
    EXPECT_TRUE(button3DisabledAfterStop);
    EXPECT_TRUE(button3()->isEnabled());
    EXPECT_TRUE(logText().contains(QString::fromUtf8("PŘERUŠENO")));
    // A stopped run still leaves its pair in the history.
    EXPECT_TRUE(TempDir::read(data.file("qx.cfg"))
                    .endsWith("conahradit_old=" + settings::pairEntryValue(window->memo1()->styledText(),
                                                                            window->memo2()->styledText())
                                                      .toLatin1()));

    // Files up to the stop are changed, the rest are untouched, and the table ends at the last
    // file looked at.
    int changed = 0;
    // Counts the files the run rewrote before the stop took effect.
    for (const QString& p : paths) changed += TempDir::read(p) == "X" ? 1 : 0;
    // (The pause comes right after the start, so the worker may not have reached any file.)
    EXPECT_LT(changed, 400);
    EXPECT_EQ(TempDir::read(paths.last()), QByteArray("abc"));
    // The table holds one row per changed file plus row 0, and at least one file row even when the
    // worker changed none.
    EXPECT_EQ(results().table()->rowCount(), std::max(changed, 1) + 1);
    EXPECT_EQ(counter("vse_count"), QStringLiteral("(%1)").arg(changed));
}

// Answering the stop question with its second button lets the run go on. The replace editor was
// never filled, so every "abc" is deleted and all 200 files end up empty.
TEST_F(ReplaceRun, StopQuestionAnsweredContinueFinishesTheRun) {
    QStringList paths;
    for (int i = 0; i < 200; ++i) paths << files.write(QStringLiteral("g%1.txt").arg(i, 3, 10, QLatin1Char('0')), "abc");
    list().addFiles(paths);
    typeFind("abc");
    bool ended = false;
    QObject::connect(window->replaceCommand(), &ui::TReplaceCommand::runFinished, [&ended] { ended = true; });
    ModalDriver<ui::TMyDialog> question;
    question.then([](ui::TMyDialog* d) { d->findChildren<QPushButton*>().at(1)->click(); }); // "Pokračovat"
    button3()->click();
    button3()->click();
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    for (const QString& p : paths) EXPECT_EQ(TempDir::read(p), QByteArray("")) << p.toStdString();
    EXPECT_TRUE(logText().contains("hotovo"));
}

// Dropping a file and a folder onto the window adds the file and the folder's visible file;
// sub/.hidden.txt is left out.
TEST_F(ReplaceRun, DropFromTheDesktopAddsFilesAndFolders) {
    const QString a = files.write("a.txt", "abc");
    QDir(files.path()).mkpath("sub");
    const QString b = files.write("sub/b.txt", "abc");
    files.write("sub/.hidden.txt", "abc");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(files.path() + "/sub")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // The drop is handled only after the drag ends, so the event loop must run before the list is
    // checked.
    QApplication::processEvents(); // the drop is taken once the drag has ended
    EXPECT_EQ(list().runPaths(), (QStringList{a, b}));
    EXPECT_EQ(control<QLabel>("pocet")->text(), "celkem: 2");
    EXPECT_TRUE(logText().contains(QString::fromUtf8("přidáno 2 souborů")));

    // Files dropped onto an editor are meant for the list too, not for the text.
    const QString c = files.write("c.txt", "abc");
    QMimeData onEditor;
    onEditor.setUrls({QUrl::fromLocalFile(c)});
    // The drop goes to the editor's viewport, the widget that receives drag events for a
    // QTextEdit-based editor.
    QWidget* viewport = window->memo1()->viewport();
    const QString before = window->memo1()->toPlainText();
    QDragEnterEvent enterEditor(QPoint(10, 10), Qt::CopyAction, &onEditor, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enterEditor);
    QDropEvent dropOnEditor(QPointF(10, 10), Qt::CopyAction, &onEditor, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &dropOnEditor);
    QApplication::processEvents();
    EXPECT_EQ(list().runPaths(), (QStringList{a, b, c}));
    EXPECT_EQ(window->memo1()->toPlainText(), before);
}

// Checks two cases: a kind-4 marker typed in mid-text is moved to the end before the run, and a
// kind-2 marker at the very start is refused.
TEST_F(ReplaceRun, SpecialDefinitionMarkerIsMovedToTheEndAndRefusedAtTheStart) {
    const QString path = files.write("k.txt", "ab cd\r\nxx\r\n");
    list().addFiles({path});
    ui::TMemoEdit* memo1 = window->memo1();
    // Kind 4 (delete the line holding the text) with its marker in the middle.
    memo1->clear();
    QTextCursor cursor(memo1->document());
    cursor.insertText("ab", ui::TMemoEdit::normalFormat());
    QTextCharFormat marker = ui::TMemoEdit::normalFormat();
    const Rgb colour = engine::markerColour(4);
    marker.setForeground(QColor(colour.r, colour.g, colour.b));
    cursor.insertText(QString::fromUtf8("»"), marker);
    cursor.insertText(" cd", ui::TMemoEdit::normalFormat());
    // Kind 4 deletes the line holding "ab cd" but keeps that line's CR LF, so the file becomes
    // "\r\nxx\r\n".
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(memo1->toPlainText(), QString::fromUtf8("ab cd»"));
    EXPECT_EQ(engine::readSpecialDefinition(memo1->styledText()), (engine::SpecialDefinition{4, 6}));
    EXPECT_EQ(TempDir::read(path), QByteArray("\r\nxx\r\n")); // the line's break stays
    // The panel next to the editor takes the marker's colour, showing which special definition is
    // active.
    EXPECT_EQ(control("panel_sd")->palette().color(QPalette::Window), QColor(colour.r, colour.g, colour.b));

    // A marker of kind 2 in first place is refused before anything starts.
    memo1->clear();
    QTextCursor first(memo1->document());
    const Rgb two = engine::markerColour(2);
    marker.setForeground(QColor(two.r, two.g, two.b));
    first.insertText(QString::fromUtf8("»"), marker);
    first.insertText("ab", ui::TMemoEdit::normalFormat());
    ModalDriver<QMessageBox> messages;
    QString shown;
    messages.then([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    // The refusal comes as a message box before anything starts, so running() stays false.
    button3()->click();
    EXPECT_EQ(shown, QString::fromUtf8("Nahrazovaný text nemůže začínat speciální definicí tohoto typu"));
    EXPECT_FALSE(window->replaceCommand()->running());
}

// The character tab changes characters one for one. Its two rows must be the same length, and its
// own start button, Button23, runs the change.
TEST_F(ReplaceRun, CharacterChangerStartsFromItsOwnButton) {
    const QString path = files.write("chars.txt", "abcab");
    list().addFiles({path});
    window->showTab(ui::TForm1::CharacterTab);
    auto* from = control<QLineEdit>("menicznaku_edit1");
    auto* to = control<QLineEdit>("menicznaku_edit2");
    auto* note = control<QLabel>("menicznaku_poznamka");

    // Rows of different lengths: the note turns red and the start is refused.
    from->setText("abc");
    to->setText("AB");
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(224, 64, 64));
    ModalDriver<QMessageBox> messages;
    QString shown;
    messages.then([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    control<QPushButton>("Button23")->click();
    EXPECT_EQ(shown, QString::fromUtf8("Počty znaků k nahrazení se neshodují"));
    EXPECT_FALSE(window->replaceCommand()->running());

    // Swapped and evened out, the run changes every listed character.
    to->setText("XY");
    from->setText("ab");
    // BitBtn3 swaps the two rows, so "from" then holds "XY".
    control<QPushButton>("BitBtn3")->click();
    EXPECT_EQ(from->text(), "XY");
    from->setText("ab");
    to->setText("XY");
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    bool ended = false;
    QObject::connect(window->replaceCommand(), &ui::TReplaceCommand::runFinished, [&ended] { ended = true; });
    control<QPushButton>("Button23")->click();
    EXPECT_EQ(control<QPushButton>("Button23")->text(), QString::fromUtf8("&Přeruš"));
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    // a becomes X and b becomes Y: "abcab" turns into "XYcXY". Each character is replaced twice,
    // which gives the cell "2x 2x".
    EXPECT_EQ(TempDir::read(path), QByteArray("XYcXY"));
    EXPECT_EQ(cell(1, 4), "2x 2x");
    EXPECT_EQ(control<QPushButton>("Button23")->text(), QString::fromUtf8("&Proveď nahrazení"));
    EXPECT_TRUE(logText().contains(QString::fromUtf8("v každém souboru budou nahrazeny následující znaky")));
    // The history takes the text tab's pair, whichever tab the run came from.
    const QStringList cfg = settings::readConfigText(data.file("qx.cfg")).lines;
    ASSERT_FALSE(cfg.isEmpty());
    const QString value = cfg.last().mid(QStringLiteral("conahradit_old=").size());
    EXPECT_EQ(base64ToStyledText(value.section(',', 0, 0)).text, window->memo1()->styledText().text);
    EXPECT_TRUE(window->memo1()->showsPlaceholder());
}

// Nothing starts on a list that is still filling, and no restore runs under a run: the Results
// would claim changes a restore had already undone.
TEST_F(ReplaceRun, StartAndRestoreWaitForOtherWorkToEnd) {
    // A local TempDir shadows the fixture's files member, so these 250 files live only for this
    // test.
    TempDir files;
    QStringList paths;
    for (int i = 0; i < 250; ++i) paths << files.write(QStringLiteral("f%1.txt").arg(i), "abc xyz");
    typeFind(QStringLiteral("abc"));
    QList<bool> startFreeWhileBusy;
    auto probe = QObject::connect(&list(), &ui::TFileListPanel::busyChanged, [&](bool busy) {
        if (!busy) return;
        // While the list is busy, both the button state and a direct startRun() must report false.
        startFreeWhileBusy << button3()->isEnabled() << window->replaceCommand()->startRun();
    });
    list().addFiles(paths);
    QObject::disconnect(probe);
    EXPECT_EQ(startFreeWhileBusy, (QList<bool>{false, false}));
    EXPECT_TRUE(button3()->isEnabled()) << "the list is whole: the run may start";

    // With backups on, the first run leaves something for Button19 to restore.
    control<QCheckBox>("zalohovat")->setChecked(true);
    ASSERT_TRUE(runToEnd());
    QPushButton* restore = control<QPushButton>("Button19");
    EXPECT_TRUE(restore->isEnabled()) << "the run left a backup";
    typeFind(QStringLiteral("xyz"));
    // While the second run, searching for "xyz", is going, the restore button stays disabled; it
    // comes back once the run has ended.
    button3()->click(); // a second run: the restore waits until it has ended
    ASSERT_TRUE(window->replaceCommand()->running());
    EXPECT_FALSE(restore->isEnabled());
    while (window->replaceCommand()->running()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(restore->isEnabled());

    // During the restore the start buttons wait, and the bar shows no run's "nalezeno v" text.
    bool checkedDuringRestore = false;
    ModalDriver<ui::TMyDialog> driver;
    // The restore's own question is open at this point. Both start paths and the restore button
    // must be off and the "nalez" label hidden. Answering "Ne" then ends the restore.
    driver.then([&](ui::TMyDialog* dialog) {
        EXPECT_FALSE(button3()->isEnabled());
        EXPECT_FALSE(restore->isEnabled());
        EXPECT_FALSE(control<QLabel>("nalez")->isVisible());
        EXPECT_FALSE(window->replaceCommand()->startRun());
        checkedDuringRestore = true;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Ne")) button->click();
    });
    restore->click();
    EXPECT_TRUE(checkedDuringRestore);
    EXPECT_TRUE(button3()->isEnabled());
    EXPECT_TRUE(restore->isEnabled());
}
