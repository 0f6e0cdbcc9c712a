// The tab "Názvy souborů" through the real window: the preview, the input checks, the rename run
// with its Results, list entries, stop question and settings.
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "core/Base64Text.h"
#include "filenames/TFilenameChange.h"
#include "settings/ConfigFile.h"
#include "support/TempDir.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/filenames/FileNameCommand.h"
#include "ui/filenames/FileNameGrid.h"
#include "ui/filenames/FileNamesPanel.h"
#include "ui/log/LogView.h"
#include "ui/results/ResultsPanel.h"
#include "ui/window/Settings.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace quorvex;
using quorvex::test::ModalDriver;
using quorvex::test::TempDir;

namespace {

// Source literals are UTF-8, so texts with diacritics are converted with fromUtf8.
QString u8(const char* text) { return QString::fromUtf8(text); }

class FileNameTab : public test::DataWindowFixture {
protected:
    ui::TFileNamesPanel& names() { return *window->fileNamesPanel(); }
    ui::TFileListPanel& list() { return *window->fileListPanel(); }
    ui::TResultsPanel& results() { return *window->resultsPanel(); }
    QLineEdit* find() { return names().findEdit(); }
    QLineEdit* replace() { return names().replaceEdit(); }
    // The same button starts a run and, while the run is going, interrupts it; its caption
    // switches between the two.
    QPushButton* start() { return control<QPushButton>("Button27"); }

    void openTab() { window->tabs()->setCurrentIndex(ui::TForm1::FileNameTab); }

    // Processes events in 5 ms slices while a preview is pending, for at most 10 seconds, then
    // once more so that what the finished preview posted reaches the grid and counter.
    void waitForPreview() {
        QElapsedTimer clock;
        clock.start();
        while (names().previewPending() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    }

    // Both boxes are set before waiting, because each change can start a new preview.
    void type(const QString& findText, const QString& replaceText) {
        find()->setText(findText);
        replace()->setText(replaceText);
        waitForPreview();
    }

    QStringList gridColumn(int column) {
        QStringList texts;
        const QAbstractItemModel* m = names().grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) texts << m->index(r, column).data().toString();
        return texts;
    }

    QStringList listPaths() { return list().runPaths(); }

    // Connects before clicking, so a run that finishes during the click is still seen; disconnects
    // before returning because the lambda refers to a local. Returns false on a timeout.
    bool runToEnd(int timeoutMs = 20000) {
        bool ended = false;
        auto c = QObject::connect(names().command(), &ui::TFileNameCommand::runFinished, [&ended] { ended = true; });
        start()->click();
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(c);
        return ended;
    }

    // Returns an empty text for a cell without an item.
    QString cell(int row, int column) {
        QTableWidgetItem* item = results().table()->item(row, column);
        return item ? item->text() : QString();
    }
    QString text(const char* label) { return control<QLabel>(label)->text(); }

    TempDir files;
};

} // namespace

TEST_F(FileNameTab, PreviewFollowsTheInputsWhileTheTabIsOpen) {
    list().appendPaths({files.write("a.txt", "a"), files.write("b.jpg", "b"), files.write("c.txt", "c")});
    type(u8(".txt"), u8("<01>.txt"));
    // While another tab is open no preview is made, and the counter shows 0/0.
    EXPECT_EQ(names().model()->rowCount(), 0) << "another tab is open: no preview";
    EXPECT_EQ(names().counter()->text(), u8("0/0"));

    openTab();
    replace()->setText(u8("<001>.txt"));
    // Two quick changes: only the preview for the second one should count.
    replace()->setText(u8("<01>.txt"));
    waitForPreview();
    EXPECT_EQ(gridColumn(0), listPaths());
    // a.txt and c.txt get numbers 01 and 02 in list order, while b.jpg has no .txt and keeps its
    // name; that is 2 of 3, as the counter shows.
    EXPECT_EQ(gridColumn(1), QStringList({files.file("a01.txt"), files.file("b.jpg"), files.file("c02.txt")}));
    EXPECT_EQ(names().counter()->text(), u8("2/3"));

    // An empty find text leaves the grid and empties the counter.
    type(QString(), u8("x"));
    // The three rows of the last preview stay in the grid.
    EXPECT_EQ(names().model()->rowCount(), 3);
    EXPECT_EQ(names().counter()->text(), QString());

    // A name the rename would refuse is shown, marked and not counted.
    type(u8("a.txt"), QString());
    // Replacing the whole of a.txt with nothing would leave no name, so that row is marked unsafe;
    // b.jpg and c.txt do not match, so the counter shows 0/3.
    EXPECT_TRUE(names().model()->unsafe(0));
    EXPECT_EQ(names().counter()->text(), u8("0/3"));
}

TEST_F(FileNameTab, OnlyTheNewestOfManyPreviewsReachesTheGrid) {
    QStringList paths;
    for (int i = 0; i < 3000; ++i) paths << QStringLiteral("/nowhere/f%1.txt").arg(i);
    list().appendPaths(paths);
    openTab();
    find()->setText(u8("f"));
    // Thirty replace texts in a row; only the last one, g29_, may end up in the grid, so f0.txt
    // becomes g29_0.txt.
    for (int i = 0; i < 30; ++i) replace()->setText(QStringLiteral("g%1_").arg(i)); // each change replaces the preview
    waitForPreview();
    EXPECT_EQ(names().model()->rowCount(), 3000);
    EXPECT_EQ(gridColumn(1).first(), u8("/nowhere/g29_0.txt"));
    EXPECT_EQ(names().counter()->text(), u8("3000/3000"));
}

TEST_F(FileNameTab, InvalidInputIsColouredWithoutMovingTheCaret) {
    openTab();
    type(u8("a:b"), u8("x<a"));
    // The colon in the find text and the unclosed angle bracket in the replace text both count as
    // invalid.
    EXPECT_TRUE(find()->property("invalid").toBool());
    EXPECT_TRUE(replace()->property("invalid").toBool());
    EXPECT_EQ(replace()->palette().color(QPalette::Base), QColor(252, 186, 186));
    replace()->setCursorPosition(1);
    control<QCheckBox>("ns_velikost")->click(); // the checks run again
    // Running the checks again recolours the box without moving the caret from position 1.
    EXPECT_EQ(replace()->cursorPosition(), 1);
    // A question mark and a closed number placeholder are valid input.
    type(u8("a?b"), u8("x<12>"));
    EXPECT_FALSE(find()->property("invalid").toBool());
    EXPECT_FALSE(replace()->property("invalid").toBool());

    // The placeholders are no input: a click into either box empties both.
    type(ui::TFileNamesPanel::findPlaceholder(), u8("kept?"));
    EXPECT_FALSE(find()->property("invalid").toBool());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press in the replace box empties both boxes while the find box holds its placeholder.
    QApplication::sendEvent(replace(), &press);
    EXPECT_TRUE(find()->text().isEmpty());
    EXPECT_TRUE(replace()->text().isEmpty());
}

TEST_F(FileNameTab, RenameRunFollowsThePreviewKeepsPrefixesAndEndsOnTheResults) {
    list().setEncodingDisplay(true);
    list().appendPaths({files.write("a.txt", "a"), files.write("b.jpg", "b"), files.write("c.txt", "c")});
    // With the encoding display on, each list entry starts with a prefix and a tab, and the rename
    // must keep that prefix.
    const QString prefix = list().entries().first().section(QLatin1Char('\t'), 0, 0);
    ASSERT_FALSE(prefix.isEmpty());
    openTab();
    type(u8(".txt"), u8("<01>.txt"));
    const QStringList previewed = gridColumn(1);
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(listPaths(), previewed);
    EXPECT_TRUE(list().entries().first().startsWith(prefix + QLatin1Char('\t')));
    EXPECT_EQ(TempDir::read(files.file("c02.txt")), "c");
    EXPECT_EQ(window->currentTab(), int(ui::TForm1::ResultsTab));
    // Row 0 of Results is taken up, so the files start at row 1 in list order: a.txt renamed,
    // b.jpg not found with 0x, c.txt with 1x.
    EXPECT_EQ(cell(1, 0), files.file("a01.txt"));
    EXPECT_EQ(cell(1, 1), u8("OK"));
    EXPECT_EQ(cell(2, 1), u8("text nenalezen"));
    EXPECT_EQ(cell(2, 4), u8("0x"));
    EXPECT_EQ(cell(3, 4), u8("1x"));
    EXPECT_EQ(text("vse_count"), u8("(3)"));
    EXPECT_EQ(text("jenOK_count"), u8("(2)"));
    EXPECT_EQ(text("jenz_count"), u8("(1)"));
    EXPECT_EQ(text("jench_count"), u8("(0)"));
    // Three files searched and two renamed, as the summary states.
    EXPECT_EQ(text("souhrn"), u8("prohledáno 3 souborů\r\npřejmenováno 2 souborů\r\n"));
    EXPECT_EQ(start()->text(), u8("&Proveď nahrazení"));
    const QString log = window->logView()->toPlainText();
    EXPECT_TRUE(log.contains(u8("zahájeno nahrazování textu v názvech souborů"))) << log.toStdString();
    EXPECT_TRUE(log.contains(u8("ČÍM NAHRADIT: <01>.txt")));
    EXPECT_TRUE(log.contains(files.file("a.txt") + u8(" -> a01.txt")));
}

TEST_F(FileNameTab, CollisionsAndAVanishedFileInTheResults) {
    // Runs the same cases twice, with the overwrite option off and then on.
    for (const bool overwrite : {false, true}) {
        TempDir dir;
        const QString x1 = dir.write("x1.txt", "1");
        const QString x2 = dir.write("x2.txt", "2");
        const QString gone = dir.write("x3.txt", "3");
        const QString y = dir.write("y4.txt", "4");
        dir.write("z.jpg", "before");
        list().clearList();
        list().appendPaths({x1, x2, gone, y});
        // x3.txt is deleted after it was listed, so the run meets a listed file that is gone.
        QFile::remove(gone);
        openTab();
        control<QCheckBox>("ns_prepsat")->setChecked(overwrite);
        control<QCheckBox>("ns_jen1")->setChecked(true);
        find()->setText(u8("??.txt"));
        replace()->setText(u8("z.txt"));
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(cell(1, 1), u8("OK"));
        EXPECT_TRUE(cell(2, 1).startsWith(u8("Chyba: "))) << cell(2, 1).toStdString();
        EXPECT_EQ(cell(3, 1), u8("soubor nenalezen"));
        EXPECT_EQ(cell(3, 4), u8("0x"));
        EXPECT_TRUE(cell(4, 1).startsWith(u8("Chyba: ")));
        // x1.txt becomes z.txt; x2.txt and y4.txt would take the same name, which now exists, and
        // fail even with overwrite on, so they keep their content.
        EXPECT_EQ(TempDir::read(dir.file("z.txt")), "1");
        EXPECT_EQ(TempDir::read(x2), "2");
        EXPECT_EQ(TempDir::read(y), "4");
        EXPECT_EQ(text("jench_count"), u8("(2)"));
        // Of the four rows, two are errors and three show another outcome count; the vanished file
        // is reported with 0x.
        EXPECT_EQ(text("jenz_count"), u8("(3)"));
        // Only the renamed entry changes in the list; the failed and vanished ones stay at their
        // places.
        EXPECT_EQ(listPaths(), QStringList({dir.file("z.txt"), x2, gone, y}));

        // A file that was there before the run is replaced only with the option on.
        list().clearList();
        list().appendPaths({x2});
        openTab();
        find()->setText(u8("x2.txt"));
        replace()->setText(u8("z.jpg"));
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(cell(1, 1), overwrite ? u8("OK") : u8("Chyba"));
        // z.jpg existed before the run, so it is replaced only in the pass with overwrite on.
        EXPECT_EQ(TempDir::read(dir.file("z.jpg")), overwrite ? "2" : "before");
    }
}

TEST_F(FileNameTab, EqualTextsAreRefusedOnlyWhenCaseMatters) {
    list().appendPaths({files.write("abc.txt", "a")});
    openTab();
    type(u8("abc"), u8("abc"));
    ModalDriver<QMessageBox> messages;
    QString shown;
    messages.then([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    start()->click();
    // With case sensitivity on, equal texts are refused with a message and no run starts.
    EXPECT_EQ(shown, u8("Pokud jsou texty shodné, nemůže dojít k žádné změně"));
    EXPECT_FALSE(names().command()->running());

    control<QCheckBox>("ns_velikost")->setChecked(false);
    type(u8("abc"), u8("ABC"));
    ASSERT_TRUE(runToEnd());
    // With case sensitivity off, abc and ABC differ only in case, so the run renames the file and
    // its content stays.
    EXPECT_EQ(listPaths(), QStringList({files.file("ABC.txt")}));
    EXPECT_EQ(TempDir::read(files.file("ABC.txt")), "a");
}

TEST_F(FileNameTab, StopHalfwayKeepsWhatWasRenamed) {
    QStringList paths;
    // 4000 files give the run enough work to be stopped partway.
    for (int i = 0; i < 4000; ++i) paths << files.write(QStringLiteral("f%1.txt").arg(i), "x");
    list().appendPaths(paths);
    openTab();
    type(u8("f"), u8("g"));
    bool ended = false;
    auto c = QObject::connect(names().command(), &ui::TFileNameCommand::runFinished, [&ended] { ended = true; });
    ModalDriver<ui::TMyDialog> question;
    QString asked;
    // Answers the stop question by clicking its Zastavit button and records the dialog title.
    question.then([&asked](ui::TMyDialog* d) {
        asked = d->windowTitle();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Zastavit")) b->click();
    });
    start()->click();
    // While the run is going, the start button offers to interrupt it.
    EXPECT_EQ(start()->text(), u8("&Přeruš"));
    start()->click(); // the stop question; the run waits meanwhile
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(c);
    ASSERT_TRUE(ended);
    EXPECT_EQ(asked, u8("Zastavit přejmenování"));
    // The files gone through have a row each; a stop before the first file leaves the grid its
    // one empty row.
    int searched = 0;
    // Row 0 is skipped; every later row with a path counts as one file that was searched.
    for (int r = 1; r < results().table()->rowCount(); ++r) {
        const QTableWidgetItem* item = results().table()->item(r, 0);
        if (item && !item->text().isEmpty()) ++searched;
    }
    ASSERT_LT(searched, 4000) << "the run should have stopped";
    EXPECT_EQ(text("vse_count"), QStringLiteral("(%1)").arg(searched));
    EXPECT_TRUE(window->logView()->toPlainText().contains(u8("PŘERUŠENO")));
    const QStringList now = listPaths();
    // Files are handled in list order, so exactly the first searched entries are renamed from f to
    // g and all the others keep their names.
    for (int i = 0; i < 4000; ++i) {
        const bool renamed = i < searched;
        EXPECT_EQ(now[i], files.file(QStringLiteral("%1%2.txt").arg(renamed ? "g" : "f").arg(i))) << i;
        if (!renamed) continue;
        EXPECT_TRUE(QFile::exists(now[i]));
    }
    // Once the run ends, the button can be clicked again.
    EXPECT_TRUE(start()->isEnabled());
}

TEST_F(FileNameTab, SettingsGoIntoTheControlsAndBack) {
    // Text values are stored in Base64 from UTF-8, and the options as TRUE or FALSE.
    const QByteArray lines = "nazvy_conahradit=" + base64_encode_utf8(u8("IMG_????")).toLatin1() + "\r\n"
                             "nazvy_cimnahradit=" + base64_encode_utf8(u8("foto_<1>")).toLatin1() + "\r\n"
                             "nazvy_jen1=TRUE\r\nnazvy_rozlisujvelikost=FALSE\r\nnazvy_prepsat=TRUE\r\n";
    ASSERT_TRUE(settings::writeConfigText(settings::configPath(), QString::fromLatin1(lines)));
    // A new window is made so that loading starts from the config file just written.
    window = std::make_unique<ui::TForm1>();
    window->settings()->loadFirstPass();
    EXPECT_EQ(find()->text(), u8("IMG_????"));
    EXPECT_EQ(replace()->text(), u8("foto_<1>"));
    EXPECT_TRUE(control<QCheckBox>("ns_jen1")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("ns_velikost")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("ns_prepsat")->isChecked());

    find()->setText(u8("č"));
    control<QCheckBox>("ns_prepsat")->setChecked(false);
    settings::SaveValues saved = window->settings()->collect();
    EXPECT_EQ(saved.values.value("nazvy_conahradit"), base64_encode_utf8(u8("č")));
    EXPECT_EQ(saved.values.value("nazvy_prepsat"), settings::boolValue(false));
    // While the find box shows its placeholder, neither text is saved.
    find()->setText(ui::TFileNamesPanel::findPlaceholder());
    saved = window->settings()->collect();
    EXPECT_FALSE(saved.values.contains("nazvy_conahradit"));
    EXPECT_FALSE(saved.values.contains("nazvy_cimnahradit"));
}

TEST_F(FileNameTab, GridAndBoxesAreNamedForScreenReaders) {
    for (const char* name : {"nazvy_souboru_sg", "nazvy_souboru_edit1", "nazvy_souboru_edit2"}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control(name));
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << name;
    }
    // Switching the language also translates the grid headers; switching a second time goes back
    // to Czech.
    window->langToClick();
    EXPECT_EQ(names().model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), u8("Original name"));
    window->langToClick();
    EXPECT_EQ(names().model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u8("Nový název"));
}
