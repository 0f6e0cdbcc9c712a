// The queue tab driven through the real window: its rows, the buttons, "přidej do fronty", the
// queue file, the CSV import and a queue run.
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "core/Base64Text.h"
#include "engine/MarkerColours.h"
#include "settings/QueueFile.h"
#include "support/TempDir.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/log/LogView.h"
#include "ui/queue/QueuePanel.h"
#include "ui/queue/QueueRows.h"
#include "ui/queue/QueueView.h"
#include "ui/window/MemoEdit.h"
#include "ui/window/ReplaceCommand.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvex;
using quorvex::test::ModalDriver;
using quorvex::test::TempDir;
using settings::QueueRow;

namespace {

class QueuePanel : public quorvex::test::DataWindowFixture {
protected:
    ui::TQueuePanel& queue() { return *window->queuePanel(); }
    ui::TQueueView& box() { return *queue().view(); }

    // The queue tab's own buttons (the ask dialog has a "Button2" of its own).
    QPushButton* queueButton(const char* name) {
        auto* b = window->tabGroup(ui::TForm1::QueueTab)->findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }

    ui::TQueueEdit* editor(const QString& name) {
        return window->tabGroup(ui::TForm1::QueueTab)->findChild<ui::TQueueEdit*>(name);
    }

    void selectQueueTab() { window->tabs()->setCurrentIndex(ui::TForm1::QueueTab); }

    QStringList log() const { return window->logView()->lines(); }
    QString lastLog() const { return log().isEmpty() ? QString() : log().last(); }

    static QueueRow row(const char* find, const char* replace = "") {
        return {StyledText::plain(QString::fromUtf8(find)), StyledText::plain(QString::fromUtf8(replace))};
    }

    static StyledText markedFind() {
        StyledText find;
        find.append(u"ab", Rgb{255, 255, 0});
        find.append(u"»", engine::markerColour(3), true);
        return find;
    }
};

QString spoken(QWidget* w, QAccessible::Text what) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(what) : QString();
}

} // namespace

// The first visit of the tab creates five empty rows, later visits nothing; a queue the command
// line filled gets none. "přidej úkon" adds the next number at the end.
TEST_F(QueuePanel, FirstVisitGivesFiveRowsAndRowsAreNumberedWithoutGaps) {
    EXPECT_EQ(queue().rowCount(), 0);
    selectQueueTab();
    ASSERT_EQ(queue().rowCount(), 5);
    for (int n = 0; n < 5; ++n) EXPECT_NE(editor(QStringLiteral("fronta_z_%1").arg(n)), nullptr) << n;
    EXPECT_EQ(editor("fronta_z_5"), nullptr);
    window->tabs()->setCurrentIndex(ui::TForm1::TextTab);
    selectQueueTab();
    EXPECT_EQ(queue().rowCount(), 5);

    queueButton("Button25")->click();
    EXPECT_EQ(queue().rowCount(), 6);
    ASSERT_NE(editor("fronta_z_5"), nullptr);
    EXPECT_NE(editor("fronta_do_5"), nullptr);
    EXPECT_EQ(queue().liveQueue()->count(), 6);
}

TEST_F(QueuePanel, AQueueFilledAtStartGetsNoStartingRows) {
    queue().setQueueFilled();
    selectQueueTab();
    EXPECT_EQ(queue().rowCount(), 0);
}

// What the user types goes into the row, on to the run's live queue (with CR LF line breaks),
// and colours the row as filled; emptying it gives back the empty colour.
TEST_F(QueuePanel, TypingFillsTheRowTheLiveQueueAndTheRowColour) {
    selectQueueTab();
    ui::TQueueEdit* find = editor("fronta_z_1");
    ui::TQueueEdit* replace = editor("fronta_do_1");
    ASSERT_TRUE(find && replace);
    find->insertPlainText("one\ntwo");
    replace->insertPlainText("three");
    EXPECT_EQ(queue().findText(1).text, "one\ntwo");
    EXPECT_EQ(queue().replaceText(1).text, "three");
    const engine::QueueItem item = queue().liveQueue()->item(1);
    EXPECT_EQ(item.find, "one\r\ntwo");
    EXPECT_EQ(item.replace, "three");
    EXPECT_EQ(find->palette().color(QPalette::Base), ui::TQueueView::kFilledRow);
    EXPECT_EQ(replace->palette().color(QPalette::Base), ui::TQueueView::kFilledRow);
    EXPECT_EQ(editor("fronta_z_0")->palette().color(QPalette::Base), ui::TQueueView::kEmptyRow);
    find->clear();
    EXPECT_EQ(find->palette().color(QPalette::Base), ui::TQueueView::kEmptyRow);
    EXPECT_EQ(replace->palette().color(QPalette::Base), ui::TQueueView::kEmptyRow);
    EXPECT_TRUE(queue().liveQueue()->item(1).find.isEmpty());
}

// "přidej do fronty" fills the first row of the trailing empty block, or adds a row; the find
// text keeps its marker, the replace text comes over as plain text.
TEST_F(QueuePanel, AddToQueueFillsTheFirstTrailingEmptyRow) {
    const QueueRow filled = row("f", "r");
    const QueueRow onlyReplace{StyledText{}, StyledText::plain("r")};
    const struct {
        const char* name;
        QList<QueueRow> rows;
        int target;
    } cases[] = {
        {"rows 0-1 filled, 2-4 empty", {filled, filled, {}, {}, {}}, 2},
        {"all five filled", {filled, filled, filled, filled, filled}, 5},
        {"no rows", {}, 0},
        {"a replace text alone ends the walk", {{}, {}, onlyReplace, {}, {}}, 3},
        {"the last row holds a replace text", {{}, {}, {}, {}, onlyReplace}, 5},
    };
    window->memo1()->setStyledText(markedFind());
    StyledText colouredReplace;
    colouredReplace.append(u"new", Rgb{255, 0, 0});
    window->memo2()->setStyledText(colouredReplace);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        queue().rows().assign(c.rows);
        window->findChild<QPushButton*>("dofronty")->click();
        ASSERT_EQ(queue().rowCount(), std::max<int>(c.target + 1, static_cast<int>(c.rows.size())));
        EXPECT_EQ(queue().findText(c.target), window->memo1()->styledText());
        EXPECT_EQ(queue().replaceText(c.target), StyledText::plain("new"));
        EXPECT_EQ(queue().liveQueue()->item(c.target).special.kind, 3);
        for (int n = 0; n < c.rows.size(); ++n)
            if (n != c.target) {
                EXPECT_EQ(queue().rows().at(n), c.rows[n]) << n;
            }
        EXPECT_EQ(lastLog().right(23), QString::fromUtf8("přidáno na konec fronty"));
    }
}

// Save writes the filled rows only; clear leaves five empty rows; load brings the saved rows
// back without gaps and with the marker's colour.
TEST_F(QueuePanel, SaveClearAndLoadThroughTheButtons) {
    selectQueueTab();
    queue().rows().assign({{markedFind(), StyledText::plain("x")}, row("", "lost"), row("second", "y")});
    queueButton("Button17")->click();
    EXPECT_TRUE(lastLog().endsWith(QString::fromUtf8("ukládám frontu...fronta byla uložena"))) << lastLog().toStdString();
    EXPECT_EQ(TempDir::read(settings::queueFilePath()).count("\r\n"), 2);

    queueButton("Button2")->click();
    EXPECT_EQ(queue().rowCount(), 5);
    EXPECT_TRUE(queue().rows().all() == QList<QueueRow>(5));
    EXPECT_TRUE(lastLog().endsWith(QString::fromUtf8("Fronta byla vymazána")));

    queueButton("Button21")->click();
    EXPECT_TRUE(lastLog().endsWith(QString::fromUtf8("nahrávám data do fronty...fronta byla načtena")));
    ASSERT_EQ(queue().rowCount(), 2);
    EXPECT_EQ(queue().findText(0).text, markedFind().text);
    EXPECT_EQ(engine::readSpecialDefinition(queue().findText(0)).kind, 3);
    EXPECT_EQ(queue().liveQueue()->item(0).special.kind, 3);
    EXPECT_EQ(queue().findText(1).text, "second");
    EXPECT_EQ(editor("fronta_z_1")->toPlainText(), "second");

    // Without the file the queue stays as it is.
    ASSERT_TRUE(QFile::remove(settings::queueFilePath()));
    queueButton("Button21")->click();
    EXPECT_TRUE(lastLog().endsWith(QString::fromUtf8("nebyla nalezena uložená fronta")));
    EXPECT_EQ(queue().rowCount(), 2);
}

// A damaged line gives its row with the unreadable field empty and a log line; an empty file
// leaves no rows and says so.
TEST_F(QueuePanel, DamagedAndEmptyQueueFiles) {
    const QString good = richedit2base64(StyledText::plain("a")) + "," + richedit2base64(StyledText::plain("b"));
    data.write("qxs_fronta.dat", (good + "\r\n*not base64*," + richedit2base64(StyledText::plain("c")) + "\r\n").toLatin1());
    EXPECT_TRUE(queue().loadQueueFile());
    ASSERT_EQ(queue().rowCount(), 2);
    EXPECT_TRUE(queue().findText(1).text.isEmpty());
    EXPECT_EQ(queue().replaceText(1).text, "c");
    EXPECT_TRUE(lastLog().contains(QString::fromUtf8("qxs_fronta.dat, řádek 2: text nelze dekódovat"))) << lastLog().toStdString();

    data.write("qxs_fronta.dat", "");
    EXPECT_FALSE(queue().loadQueueFile());
    EXPECT_EQ(queue().rowCount(), 0);
    EXPECT_TRUE(lastLog().endsWith(QString::fromUtf8("soubor ") + settings::queueFilePath() +
                                   QString::fromUtf8(" je prázdný, nebo se ho nepodařilo načíst")));
}

// A save that cannot write keeps the old file, shows the error box and logs the Czech line in
// either language.
TEST_F(QueuePanel, AFailedSaveKeepsTheOldFileAndSaysSo) {
    const QString path = data.write("qxs_fronta.dat", "old\r\n");
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0444), 0); // read-only for root too
    queue().rows().assign({row("new", "x")});
    window->langToClick();
    ModalDriver<ui::TMyDialog> boxes;
    QString shown;
    boxes.then([&shown](ui::TMyDialog* box) {
        if (auto* message = box->findChild<QLabel*>("Message")) shown = message->text();
        box->done(1);
    });
    EXPECT_FALSE(queue().saveQueueFile());
    EXPECT_EQ(boxes.handled(), 1);
    EXPECT_EQ(shown, "Failed to save " + path + ".");
    EXPECT_EQ(TempDir::read(path), "old\r\n");
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.join('\n').contains("Saving queue...\n"));
    EXPECT_TRUE(lines.join('\n').contains(QString::fromUtf8("frontu se nepodařilo uložit")));
    ::chmod(path.toLocal8Bit().constData(), 0644);
}

// The import replaces the rows; it stops at a line without ";" with the rows so far; a file that
// cannot be read leaves no rows. "import CSV" asks for the file; a cancelled dialog changes nothing.
TEST_F(QueuePanel, ImportCsv) {
    TempDir files;
    selectQueueTab();
    const QString csv = files.write("q.csv", "\xEF\xBB\xBF" "a;b\r\n\"x;y\";z;w\r\nc;\r\n");
    ModalDriver<QFileDialog> dialogs;
    dialogs.then([](QFileDialog* d) { d->reject(); });
    dialogs.then([&csv](QFileDialog* d) {
        d->selectFile(csv);
        QMetaObject::invokeMethod(d, "accept");
    });
    queueButton("Button26")->click();
    EXPECT_EQ(queue().rowCount(), 5);
    queueButton("Button26")->click();
    ASSERT_EQ(queue().rowCount(), 3);
    EXPECT_EQ(queue().findText(1).text, "x;y");
    EXPECT_EQ(queue().replaceText(1).text, "z");
    EXPECT_EQ(queue().replaceText(2).text, "");
    EXPECT_EQ(queue().liveQueue()->count(), 3);
    EXPECT_EQ(editor("fronta_z_0")->toPlainText(), "a");
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(QString::fromUtf8("Importuji frontu z ") + csv + "..."));
    EXPECT_TRUE(lines.last().endsWith(QString::fromUtf8("importováno 3 řádek fronty")));

    const QString broken = files.write("broken.csv", "a;b\r\nno semicolon\r\nc;d\r\n");
    EXPECT_FALSE(queue().importCsv(broken));
    ASSERT_EQ(queue().rowCount(), 2);
    EXPECT_EQ(queue().findText(0).text, "a");
    EXPECT_TRUE(queue().rows().at(1).isEmpty());
    EXPECT_TRUE(lastLog().endsWith(QString::fromUtf8("chyba při importu, použijte CSV oddělený středníkem a obsahující 2 sloupce")));

    EXPECT_FALSE(queue().importCsv(files.file("missing.csv")));
    EXPECT_EQ(queue().rowCount(), 0);
    EXPECT_EQ(queue().liveQueue()->count(), 0);
    EXPECT_TRUE(lastLog().endsWith(QString::fromUtf8("chyba při importu, CSV soubor nelze číst")));
}

// Ten thousand rows: only the rows on screen have editors, named after the row they show, and
// they follow the scrolling; a screen reader hears the row's number in the active language.
TEST_F(QueuePanel, ManyRowsShowOnlyTheRowsOnScreen) {
    TempDir files;
    QByteArray csv;
    for (int i = 0; i < 10000; ++i) csv += "f" + QByteArray::number(i) + ";r" + QByteArray::number(i) + "\r\n";
    selectQueueTab();
    ASSERT_TRUE(queue().importCsv(files.write("big.csv", csv)));
    ASSERT_EQ(queue().rowCount(), 10000);
    const int editors = static_cast<int>(box().findChildren<ui::TQueueEdit*>().size());
    EXPECT_LT(editors, 80);
    ASSERT_NE(editor("fronta_z_0"), nullptr);
    EXPECT_EQ(editor("fronta_z_9999"), nullptr);

    box().scrollToRow(9999);
    ui::TQueueEdit* last = editor("fronta_z_9999");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(editor("fronta_z_0"), nullptr);
    EXPECT_EQ(last->toPlainText(), "f9999");
    EXPECT_EQ(editor("fronta_do_9999")->toPlainText(), "r9999");
    EXPECT_EQ(static_cast<int>(box().findChildren<ui::TQueueEdit*>().size()), editors);
    last->insertPlainText("!");
    EXPECT_EQ(queue().liveQueue()->item(9999).find, "f9999!");

    EXPECT_EQ(spoken(last, QAccessible::Name), QString::fromUtf8("Fronta, řádek 10000: co změnit"));
    EXPECT_EQ(spoken(editor("fronta_do_9999"), QAccessible::Name), QString::fromUtf8("Fronta, řádek 10000: na co změnit"));
    window->langToClick();
    EXPECT_EQ(spoken(last, QAccessible::Name), "Queue, row 10000: what to change");
    EXPECT_FALSE(spoken(last, QAccessible::Description).isEmpty());
    EXPECT_EQ(spoken(&box(), QAccessible::Name), "Replacement queue");

    box().scrollToTop();
    EXPECT_EQ(editor("fronta_z_0")->toPlainText(), "f0");
    EXPECT_EQ(editor("fronta_z_0")->document()->isUndoAvailable(), false);
}

// Button15 runs the queue rows in order over every file: row 2 sees what row 1 made.
TEST_F(QueuePanel, TheQueueButtonRunsTheRowsInOrder) {
    TempDir files;
    const QString a = files.write("a.txt", "cat dog\r\n");
    window->fileListPanel()->addFiles({a});
    selectQueueTab();
    queue().rows().assign({row("cat", "dog"), {}, row("dog", "bird")});

    bool ended = false;
    QObject::connect(window->replaceCommand(), &ui::TReplaceCommand::runFinished, [&ended] { ended = true; });
    queueButton("Button15")->click();
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    EXPECT_EQ(TempDir::read(a), "bird bird\r\n");
}
