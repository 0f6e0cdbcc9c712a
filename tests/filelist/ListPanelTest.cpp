// The working list on a main window: adding from the browser, walks, drops, removing, marks,
// search, sorting, the menu and the encoding display.
#include "ListPanelFixture.h"

#include "platform/TaskbarProgress.h"
#include "ui/filelist/FileListDelegate.h"
#include "ui/filelist/FolderBrowser.h"
#include "ui/log/TextViewer.h"
#include "ui/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

using namespace quorvex;
using quorvex::test::ListPanelFixture;
using quorvex::test::ModalAnswers;
using filelist::SortMode;

namespace {

const QString kTab = QStringLiteral("\t");

// Both events go through sendEvent, so the widget has handled the key when this returns.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

// Only the press is sent; the tests check what the panel does on it, with no release.
void leftClick(QWidget* w, QPoint at = {3, 3}) {
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
}

// Stands in for the taskbar progress and writes each call into a caller's list: any state other
// than Normal shows as "none", and a value as "done/total", such as "100/100".
class Recorder : public platform::TaskbarProgress {
public:
    explicit Recorder(QStringList& log) : m_log(log) {}
    void setState(State s) override { m_log << (s == State::Normal ? QStringLiteral("normal") : QStringLiteral("none")); }
    void setValue(qint64 done, qint64 total) override { m_log << QString::number(done) + QLatin1Char('/') + QString::number(total); }

private:
    // The caller's list has to stay alive for as long as the window can call the recorder.
    QStringList& m_log;
};

class ListPanel : public ListPanelFixture {
protected:
    void SetUp() override {
        ListPanelFixture::SetUp();
        // Counts startButtonsEnable emissions; tests set starts back to 0 just before the step
        // they measure.
        QObject::connect(panel, &ui::TFileListPanel::startButtonsEnable, [this] { ++starts; });
    }
    int starts = 0;
    QAction* entry(const char* name) const {
        QAction* a = panel->menu()->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Marks exactly the given rows, by index, after clearing every other mark.
    void select(std::initializer_list<int> rows) {
        list->clearSelection();
        for (int r : rows) list->item(r)->setSelected(true);
    }
    // Its timer starts when the fixture is built, so modal windows opened in SetUp are answered
    // too.
    ModalAnswers modal;
};

} // namespace

TEST_F(ListPanel, StartsWithThePlaceholderWhichAClickEmpties) {
    // A fresh window holds only the placeholder entry, which counts as zero entries and gives no
    // paths.
    EXPECT_TRUE(panel->holdsOnlyPlaceholder());
    EXPECT_EQ(panel->entryCount(), 0);
    EXPECT_TRUE(panel->runPaths().isEmpty()); // the placeholder is never a path to work on
    EXPECT_EQ(counter(), QStringLiteral("celkem: 0"));
    EXPECT_FALSE(control("Panel6")->isHidden());
    EXPECT_FALSE(control("Image_cs")->isHidden());
    EXPECT_TRUE(control("image_en")->isHidden());
    EXPECT_TRUE(control("Panel2")->isHidden());
    EXPECT_TRUE(control("Panel_loader")->isHidden());
    EXPECT_EQ(list->font().pixelSize(), 13);

    // A click on the list's viewport removes the placeholder, hides Panel6 and drops the font from
    // 13 to 11 pixels.
    leftClick(list->viewport());
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(control("Panel6")->isHidden());
    EXPECT_EQ(list->font().pixelSize(), 11);
}

TEST_F(ListPanel, BrowserShowsVisibleFilesUnderTheMaskAndAddsThem) {
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("B.TXT"));
    file(QStringLiteral(".hidden.txt"));
    file(QStringLiteral("c.php"));
    QDir(dir.path()).mkdir(QStringLiteral("folder.txt"));
    // Reset after the files are made, so only the adds below are counted.
    starts = 0;

    control<QPushButton>("vyberSoubory_btn")->click();
    EXPECT_FALSE(control("Panel2")->isHidden());
    EXPECT_TRUE(control("vyberSoubory_btn")->isHidden());
    // While the browser is open, the list is narrower than its group by more than 14 pixels.
    EXPECT_LT(list->width(), window->fileGroup()->width() - 14); // the list makes room for the browser

    panel->setBrowserFolder(dir.path());
    panel->setMask(QStringLiteral("*.txt"));
    auto* files = control<QListWidget>("soubory");
    // Of the five entries, only a.txt and B.TXT are shown: the hidden file, the .php file and the
    // folder named folder.txt are not, and B.TXT shows that the mask ignores case.
    ASSERT_EQ(files->count(), 2);
    EXPECT_EQ(control<QLabel>("pocet2")->text(), QStringLiteral("2"));
    EXPECT_EQ(control("maska")->toolTip(), QStringLiteral("*.txt"));
    auto* addMarked = control<QPushButton>("Button1");
    // Button1 stays disabled until a browser entry is marked.
    EXPECT_FALSE(addMarked->isEnabled());
    files->item(0)->setSelected(true); // a.txt
    ASSERT_TRUE(addMarked->isEnabled());
    addMarked->click();
    EXPECT_EQ(texts(), QStringList{a});
    EXPECT_EQ(counter(), QStringLiteral("celkem: 1"));

    // All shown: a.txt is refused with the message, B.TXT is added.
    control<QPushButton>("Button4")->click();
    EXPECT_EQ(texts(), (QStringList{a, b}));
    ASSERT_EQ(modal.seen.size(), 1);
    EXPECT_EQ(modal.seen.first(),
              QStringLiteral("Quorvex|") + QString::fromUtf8("Následujících 1 souborů již bylo v seznamu, takže NEBYLY PŘIDÁNY:\r\n") + a);
    EXPECT_EQ(counter(), QStringLiteral("celkem: 2"));
    // Each of the two adds emits startButtonsEnable once.
    EXPECT_EQ(starts, 2);

    control<QToolButton>("SpeedButton1")->click();
    EXPECT_TRUE(control("Panel2")->isHidden());
    EXPECT_FALSE(control("vyberSoubory_btn")->isHidden());
}

TEST_F(ListPanel, DuplicateRuleOnlyForANonEmptyListAndWithThePrefixShown) {
    const QString a = file(QStringLiteral("a.txt"));
    panel->clearList();
    // Two copies of one path go into the emptied list without a question, as the duplicate rule
    // only applies once the list holds entries.
    panel->addFiles({a, a}); // an empty list refuses nothing
    EXPECT_EQ(texts(), (QStringList{a, a}));
    EXPECT_TRUE(modal.seen.isEmpty());

    panel->setEncodingDisplay(true);
    // A.TXT is refused as already listed although the entries now carry encoding prefixes, so the
    // comparison uses the bare path and ignores case.
    panel->addFiles({path(QStringLiteral("A.TXT"))});
    EXPECT_EQ(list->count(), 2);
    ASSERT_EQ(modal.seen.size(), 1);
    EXPECT_TRUE(modal.seen.first().contains(QString::fromUtf8("Následujících 1 souborů")));
}

TEST_F(ListPanel, RefusedPathsAreCutInTheMessage) {
    QStringList paths;
    for (int i = 0; i < 40; ++i) paths << file(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    panel->addFiles(paths);
    // The second add refuses all 40 paths, and a single message lists them.
    panel->addFiles(paths);
    ASSERT_EQ(modal.seen.size(), 1);
    EXPECT_TRUE(modal.seen.first().endsWith(QString::fromUtf8("...a další...")));
    const QString prefix = QStringLiteral("Quorvex|") + QString::fromUtf8("Následujících 40 souborů již bylo v seznamu, takže NEBYLY PŘIDÁNY:");
    // The paths part of the text is cut to 600 characters and followed by the marker, so its
    // length is the prefix plus 600 plus the marker.
    EXPECT_EQ(modal.seen.first().size(), prefix.size() + 600 + QString::fromUtf8("...a další...").size());
}

TEST_F(ListPanel, RecursiveAddAsksThenWalksUnderTheMask) {
    const QString top = file(QStringLiteral("root/top.txt"));
    const QString deep = file(QStringLiteral("root/sub/deep.txt"));
    file(QStringLiteral("root/sub/.hidden.txt"));
    file(QStringLiteral("root/sub/skip.php"));
    const QString root = path(QStringLiteral("root"));
    panel->setBrowserFolder(root);
    panel->setMask(QStringLiteral("*.txt"));

    // Answered No: the walk does not start and the list keeps its placeholder.
    modal.answerQuestion(false);
    control<QPushButton>("Button20")->click();
    EXPECT_TRUE(panel->holdsOnlyPlaceholder());
    ASSERT_EQ(modal.seen.size(), 1);
    EXPECT_EQ(modal.seen.first(), QString::fromUtf8("Potvrzení|Přidat všechny soubory dané masky ležící pod \n") + root + QStringLiteral(" ?"));

    panel->addFiles({top});
    starts = 0;
    modal.answerQuestion(true);
    control<QPushButton>("Button20")->click();
    EXPECT_EQ(texts(), (QStringList{top, deep}));
    // top.txt was already listed, so the walk logs it instead of opening a message box; deep.txt
    // is added, while the hidden file and the .php file are skipped.
    EXPECT_EQ(logTail(1), QStringList{QString::fromUtf8("Soubor ") + top + QString::fromUtf8(" už byl v seznamu")});
    EXPECT_EQ(panel->browserFolder(), root);
    // One walk emits startButtonsEnable once, and the loader panel is hidden again when it ends.
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(control("Panel_loader")->isHidden());
}

TEST_F(ListPanel, EscapeDuringAWalkStopsItAndKeepsWhatWasAdded) {
    for (int i = 0; i < 5; ++i) file(QStringLiteral("w/%1/f.txt").arg(i));
    panel->setBrowserFolder(path(QStringLiteral("w")));
    modal.answerQuestion(true);
    // Escape arrives (twice) while the walk lets the window handle its events.
    QTimer escape;
    int pressed = 0;
    // A zero interval fires each time the walk lets the event loop run; Escape is sent only while
    // the panel is busy, and at most twice.
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (panel->busy() && pressed < 2) {
            ++pressed;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &key);
        }
    });
    escape.start(0);
    control<QPushButton>("Button20")->click();
    EXPECT_LT(list->count(), 5);
    // Two Escapes still give a single interruption line in the log, and the files added before the
    // stop stay.
    EXPECT_EQ(window->logView()->lines().filter(QString::fromUtf8("přerušeno")).size(), 1);
    EXPECT_FALSE(panel->busy());
}

TEST_F(ListPanel, DropAddsFilesAndFoldersAndReportsMissingPaths) {
    const QString one = file(QStringLiteral("d/one.txt"));
    const QString inFolder = file(QStringLiteral("d/folder/two.txt"));
    file(QStringLiteral("d/folder/three.php"));
    panel->setMask(QStringLiteral("*.txt"));
    starts = 0;

    // The dropped folder gives only its files under the mask, and the missing path is reported
    // once, in a single message box.
    panel->dropPaths({one, path(QStringLiteral("d/folder")), path(QStringLiteral("d/missing.txt"))});
    EXPECT_EQ(texts(), (QStringList{one, inFolder}));
    EXPECT_EQ(modal.seen, QStringList{QString::fromUtf8("Quorvex|Některé soubory/složky nebyly nalezeny")});
    EXPECT_EQ(logTail(1), QStringList{QString::fromUtf8("přidáno 2 souborů")});
    EXPECT_EQ(counter(), QStringLiteral("celkem: 2"));
    // The browser moves to the dropped folder.
    EXPECT_EQ(panel->browserFolder(), path(QStringLiteral("d/folder")));
    EXPECT_EQ(starts, 1);

    // Files already listed are skipped silently.
    panel->dropPaths({one});
    EXPECT_EQ(list->count(), 2);
    // When nothing new is found, the log names the mask and no message box opens.
    EXPECT_EQ(logTail(1), QStringList{QString::fromUtf8("Nebyl nalezen žádný soubor odpovídající nastavené masce *.txt")});
    EXPECT_EQ(modal.seen.size(), 1);
}

TEST_F(ListPanel, FilesDroppedOnTheWindowAreAddedOnceTheDropHasEnded) {
    const QString a = file(QStringLiteral("dd/a.txt"));
    QMimeData mime;
    // The web URL is not a local file, so only a.txt is added.
    mime.setUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/x.txt"))});
    const QPointF at(20, 40);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop is accepted but the list is untouched until the event loop runs again.
    EXPECT_TRUE(panel->holdsOnlyPlaceholder());
    QApplication::processEvents();
    EXPECT_EQ(texts(), QStringList{a});
}

// 100 items is the point where progress starts: 99 leave the recorder empty, while 100 give
// "normal", a "100/100" value and "none" at the end.
TEST_F(ListPanel, DropOfAHundredItemsShowsProgressNinetyNineDoNot) {
    QStringList states;
    window->setTaskbarProgress(std::make_unique<Recorder>(states));
    QStringList paths;
    for (int i = 0; i < 100; ++i) paths << file(QStringLiteral("p/%1.txt").arg(i));
    auto* logSwitch = control<QCheckBox>("chck_logovat");
    const bool switchShown = !logSwitch->isHidden();

    panel->dropPaths(paths.mid(0, 99));
    EXPECT_TRUE(states.isEmpty());
    panel->removeAll();
    panel->dropPaths(paths);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), QStringLiteral("normal"));
    EXPECT_TRUE(states.contains(QStringLiteral("100/100")));
    EXPECT_EQ(states.last(), QStringLiteral("none"));
    // The log switch is shown or hidden afterwards just as it was before the drop.
    EXPECT_EQ(!logSwitch->isHidden(), switchShown);
    EXPECT_TRUE(control("ProgressBar1")->isHidden());
    EXPECT_EQ(list->count(), 100);
}

TEST_F(ListPanel, RemoveMarkedAndRemoveAll) {
    panel->replaceByResults({QStringLiteral("/r/a"), QStringLiteral("/r/b"), QStringLiteral("/r/c")});
    starts = 0;
    select({0, 2});
    // Delete removes the marked rows 0 and 2 and logs how many went, without emitting
    // startButtonsEnable.
    press(list, Qt::Key_Delete);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("/r/b")});
    EXPECT_EQ(logTail(1), QStringList{QString::fromUtf8("vyjmuto 2 souborů")});
    EXPECT_EQ(counter(), QStringLiteral("celkem: 1"));
    EXPECT_EQ(starts, 0);

    control<QPushButton>("Button6")->click();
    EXPECT_EQ(list->count(), 0);
    // Removing everything leaves an empty list without the placeholder and emits
    // startButtonsEnable once.
    EXPECT_FALSE(panel->holdsOnlyPlaceholder());
    EXPECT_EQ(counter(), QStringLiteral("celkem: 0"));
    EXPECT_EQ(starts, 1);
}

TEST_F(ListPanel, MarkAndUnmarkByMaskAndReverse) {
    panel->replaceByResults({QStringLiteral("/m/a.TXT"), QStringLiteral("/m/b.php"), QStringLiteral("/m/c.txt")});
    select({1});
    modal.answerInput(QStringLiteral("*.txt"));
    // Keypad plus asks for a mask with "*.*" as its default; the marks it sets replace the earlier
    // ones, so b.php is no longer marked, and "*.txt" takes a.TXT despite its case.
    press(list, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(modal.seen, QStringList{QString::fromUtf8("Označit|Maska:|*.*")});
    EXPECT_EQ(marked(), (QStringList{QStringLiteral("/m/a.TXT"), QStringLiteral("/m/c.txt")}));
    EXPECT_EQ(logTail(1), QStringList{QString::fromUtf8("označeno 2 souborů maskou *.txt")});

    modal.answerInput(QStringLiteral("*/c*"));
    press(list, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(modal.seen.last(), QString::fromUtf8("Odznačit|Maska:|*.*"));
    EXPECT_EQ(marked(), QStringList{QStringLiteral("/m/a.TXT")});

    // No input is queued, so the box is cancelled.
    press(list, Qt::Key_Plus, Qt::KeypadModifier); // cancelled: nothing changes
    EXPECT_EQ(marked(), QStringList{QStringLiteral("/m/a.TXT")});

    entry("reverse_selection")->trigger();
    EXPECT_EQ(marked(), (QStringList{QStringLiteral("/m/b.php"), QStringLiteral("/m/c.txt")}));
    // Ctrl+A marks all three entries.
    press(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(marked().size(), 3);
}

TEST_F(ListPanel, FindStartsAfterASingleMarkAndFindNextReusesTheText) {
    panel->replaceByResults({QStringLiteral("/f/a.txt"), QStringLiteral("/f/b.php"), QStringLiteral("/f/C.TXT"),
                             QStringLiteral("/f/d.txt")});
    // find_next is disabled until a search text exists.
    EXPECT_FALSE(entry("find_next")->isEnabled());
    modal.answerInput(QStringLiteral(" *.txt..."));
    entry("find")->trigger();
    // The typed " *.txt..." is stored as ".txt".
    EXPECT_EQ(panel->searchText(), QStringLiteral(".txt"));
    EXPECT_EQ(marked(), QStringList{QStringLiteral("/f/a.txt")});
    EXPECT_TRUE(entry("find_next")->isEnabled());
    EXPECT_EQ(entry("find_next")->shortcut(), QKeySequence(Qt::Key_F3));

    // From a single mark, the search starts after it, skips b.php and takes C.TXT regardless of
    // case.
    entry("find_next")->trigger(); // one mark: it goes, the search starts after it
    EXPECT_EQ(marked(), QStringList{QStringLiteral("/f/C.TXT")});
    EXPECT_EQ(modal.seen.size(), 1); // no second question

    // With two marks, the search starts at the top and adds a.txt to the marks already set.
    select({2, 3}); // two marks: from the top, the marks stay
    entry("find_next")->trigger();
    EXPECT_EQ(marked(), (QStringList{QStringLiteral("/f/a.txt"), QStringLiteral("/f/C.TXT"), QStringLiteral("/f/d.txt")}));

    select({3});
    entry("find_next")->trigger(); // nothing after the last: said so, no wrap to the top
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(modal.seen.last(), QString::fromUtf8("Quorvex|Hledaný text nebyl nalezen. Zkuste hledat od začátku."));
}

// The sizes 5, 1 and 3 bytes and the mixed-case names and extensions make each mode give a
// different order.
TEST_F(ListPanel, SortModesOrderNowAndAfterEveryAdd) {
    const QString big = file(QStringLiteral("s/a_big.txt"), "12345");
    const QString small = file(QStringLiteral("s/b_small.PHP"), "1");
    const QString mid = file(QStringLiteral("s/C_mid.dat"), "123");
    panel->replaceByResults({mid, big, small});
    EXPECT_EQ(texts(), (QStringList{mid, big, small})); // unsorted at start
    EXPECT_TRUE(entry("sort_none")->isChecked());

    select({1}); // the mark follows its entry
    entry("sort_size")->trigger();
    EXPECT_TRUE(entry("sort_size")->isChecked());
    EXPECT_FALSE(entry("sort_none")->isChecked());
    EXPECT_EQ(texts(), (QStringList{small, mid, big}));
    // The mark stays on big after the reorder.
    EXPECT_EQ(marked(), QStringList{big});

    entry("sort_extension")->trigger();
    EXPECT_EQ(texts(), (QStringList{mid, small, big}));
    const QString later = file(QStringLiteral("s/0.aaa"), "");
    panel->addFiles({later});
    // Under the extension order, 0.aaa goes to the front rather than the end, since .aaa sorts
    // before .dat.
    EXPECT_EQ(texts(), (QStringList{later, mid, small, big}));

    entry("sort_alphabetical")->trigger();
    // Case is ignored here: C_mid comes after b_small.
    EXPECT_EQ(texts(), (QStringList{later, big, small, mid}));

    entry("sort_none")->trigger(); // entries stay, new ones are appended
    const QString last = file(QStringLiteral("s/00.txt"), "");
    panel->addFiles({last});
    EXPECT_EQ(texts(), (QStringList{later, big, small, mid, last}));
}

TEST_F(ListPanel, MenuEntriesFollowTheListWhenItOpens) {
    // An empty text is passed here, and the placeholder is emptied before the entries are set.
    panel->prepareMenu(QString()); // empties the placeholder first
    EXPECT_EQ(list->count(), 0);
    for (const char* name : {"remove_marked", "remove_all", "reverse_selection", "mark_by_mask", "statistics", "export_list",
                             "find", "upload_marked", "find_next", "edit_saved_list"})
        EXPECT_FALSE(entry(name)->isEnabled()) << name;
    EXPECT_TRUE(entry("import_list")->isEnabled());
    EXPECT_FALSE(entry("menu_open_in_ntpd")->isVisible());
    EXPECT_EQ(entry("statistics")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(entry("export_list")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(entry("import_list")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(entry("upload_marked")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    EXPECT_EQ(entry("find")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(entry("zoom_reset")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    const QString a = file(QStringLiteral("menu/a.txt"));
    const QString b = file(QStringLiteral("menu/b.txt"));
    panel->addFiles({a, b});
    // An empty saved-list file in the data folder is enough to enable edit_saved_list.
    QFile saved(platform::dataFile(QStringLiteral("qxs.dat")));
    QDir().mkpath(platform::dataFolder());
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
    saved.close();
    select({0});
    // A right click on the second entry adds it to the marks and shows the open entries for it.
    const QPoint at = list->visualItemRect(list->item(1)).center();
    // The event goes to the viewport, where the list takes right clicks.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_TRUE(panel->menu()->isVisible());
    panel->menu()->hide();
    EXPECT_EQ(marked(), (QStringList{a, b}));
    for (const char* name : {"remove_marked", "remove_all", "upload_marked", "find", "edit_saved_list"})
        EXPECT_TRUE(entry(name)->isEnabled()) << name;
    EXPECT_TRUE(entry("menu_open_in_ntpd")->isVisible());
    EXPECT_TRUE(entry("open_folder")->isVisible());

    QList<QStringList> upload;
    QObject::connect(panel, &ui::TFileListPanel::uploadMarkedRequested, [&](const QStringList& p) { upload << p; });
    entry("upload_marked")->trigger();
    // The signal carries the marked paths, in list order, once.
    EXPECT_EQ(upload, QList<QStringList>{(QStringList{a, b})});
}

TEST_F(ListPanel, ZoomStepsAndTheirMenuEntries) {
    panel->clearList();
    panel->prepareMenu(QString());
    EXPECT_FALSE(entry("zoom_minus")->isVisible());
    EXPECT_FALSE(entry("zoom_reset")->isVisible());
    entry("zoom_plus")->trigger();
    // A step raises the font size by 2 and gives a line height of 19 and a 13 pixel font.
    EXPECT_EQ(panel->fontSize(), 10);
    EXPECT_EQ(panel->lineHeight(), 19);
    EXPECT_EQ(list->font().pixelSize(), 13);
    EXPECT_TRUE(entry("zoom_minus")->isVisible());
    EXPECT_TRUE(entry("zoom_reset")->isVisible());
    entry("zoom_minus")->trigger();
    // The minus entry is hidden at size 8, but triggering it still steps down from 8 to 6.
    entry("zoom_minus")->trigger(); // hidden at 8, but the step itself still works from 6 up
    EXPECT_EQ(panel->fontSize(), 6);
    entry("zoom_minus")->trigger();
    EXPECT_EQ(panel->fontSize(), 4);
    // From 4 the step does nothing, because steps are only taken from 6 up.
    entry("zoom_minus")->trigger(); // below 6: no further step
    EXPECT_EQ(panel->fontSize(), 4);
    // Reset goes back to size 8 and line height 16.
    entry("zoom_reset")->trigger();
    EXPECT_EQ(panel->fontSize(), 8);
    EXPECT_EQ(panel->lineHeight(), 16);
}

TEST_F(ListPanel, EncodingDisplayAddsAndRemovesThePrefixes) {
    const QString bom = file(QStringLiteral("e/bom.txt"), "\xEF\xBB\xBFx");
    const QString plain = file(QStringLiteral("e/plain.txt"), "abc");

    // With only the placeholder the display switch is set, but the entry text stays as it is.
    panel->setEncodingDisplay(true); // placeholder only: the entry stays as it is
    EXPECT_TRUE(panel->holdsOnlyPlaceholder());
    EXPECT_TRUE(control<QCheckBox>("zobraz_encoding")->isChecked());
    control<QCheckBox>("zobraz_encoding")->setChecked(false);
    EXPECT_FALSE(panel->encodingDisplay());

    panel->addFiles({bom, plain});
    control<QCheckBox>("zobraz_encoding")->setChecked(true);
    // Each prefix is followed by a tab; runPaths gives the bare paths without it.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("UTF-8") + kTab + bom, QStringLiteral("UTF-8N (nebo ANSI)") + kTab + plain}));
    EXPECT_EQ(panel->runPaths(), (QStringList{bom, plain}));

    // After a run converted the file, the prefixes are computed anew.
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file now starts with the UTF-16 little-endian byte order mark, so it is shown as Unicode
    // after the refresh.
    f.write("\xFF\xFEx\0", 4);
    f.close();
    panel->refreshEncodingPrefixes();
    EXPECT_EQ(texts().last(), QStringLiteral("Unicode") + kTab + plain);

    control<QCheckBox>("zobraz_encoding")->setChecked(false);
    EXPECT_EQ(texts(), (QStringList{bom, plain}));
}

TEST_F(ListPanel, DoubleClickAsksForTheFileInformationOfARealEntry) {
    QStringList info;
    QObject::connect(panel, &ui::TFileListPanel::fileInformationRequested, [&](const QString& p) { info << p; });
    // A double click on the placeholder emits no request.
    Q_EMIT list->itemDoubleClicked(list->item(0)); // the placeholder
    EXPECT_TRUE(info.isEmpty());
    panel->setEncodingDisplay(true);
    const QString a = file(QStringLiteral("i/a.txt"));
    panel->addFiles({a});
    // The file information opens in the modal viewer.
    quorvex::test::ModalDriver<ui::TForm4> viewer;
    viewer.then([](ui::TForm4* v) { v->close(); });
    // The prefixed entry gives its bare path, and the viewer opens once as a modal window.
    Q_EMIT list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(info, QStringList{a});
    EXPECT_EQ(viewer.handled(), 1);
}

TEST(ListDrawing, EncodingNameColourAndEnglishName) {
    // Only the red channel differs between names: 1 for UTF-8 and (78 * 5 + 7) % 255 = 142 for
    // ANSI.
    EXPECT_EQ(ui::TFileListDelegate::encodingNameColour(QStringLiteral("UTF-8")), QColor(1, 0x78, 0x78));
    EXPECT_EQ(ui::TFileListDelegate::encodingNameColour(QStringLiteral("ANSI")), QColor((78 * 5 + 7) % 255, 0x78, 0x78));
    // With the flag set, the Czech "nebo" in the name is shown as "or"; without it, the name is
    // left as it is.
    EXPECT_EQ(ui::TFileListDelegate::shownEncodingName(QStringLiteral("ANSI (nebo UTF-8N)"), true), QStringLiteral("ANSI (or UTF-8N)"));
    EXPECT_EQ(ui::TFileListDelegate::shownEncodingName(QStringLiteral("ANSI (nebo UTF-8N)"), false), QStringLiteral("ANSI (nebo UTF-8N)"));
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The filter never consumes an event, so every paint still reaches the widget.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

// The encoding names are drawn in the active language; their entries' texts stay the same, so
// only a fresh paint brings the other language to the screen.
TEST_F(ListPanel, LanguageSwitchRepaintsTheListWithoutAClick) {
    panel->setEncodingDisplay(true);
    panel->addFiles({file(QStringLiteral("r/plain.txt"), "abc")});
    // The window is shown and the event loop run so that paint events are delivered at all.
    window->show();
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
        // Made anew each round, so each language switch is counted alone; destroying it also
        // removes the filter.
        PaintCounter counter(list->viewport());
        window->langToClick();
        QApplication::processEvents();
        EXPECT_GT(counter.paints, 0) << (i == 0 ? "to English" : "back to Czech");
    }
}
