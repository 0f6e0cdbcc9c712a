/*
 * Checks the main window `TForm1`: its start state, the layout arithmetic at several sizes, editor
 * zoom, the editor context menu, copying and swapping between the two editors, placeholders,
 * counters, the character-code list, option handlers, the tab-selection signal, progress
 * reporting, hover labels, and the folder browser following the disk. Most tests use the fixture's
 * window and look controls up by object name through `control`. A few build a bare `TForm1` to see
 * its state before the first layout. Tests that switch language with `langToClick` mostly click
 * twice to leave Czech active again.
 */
#include "ui/window/MainWindow.h"
#include "WindowFixture.h"

#include "platform/TaskbarProgress.h"
#include "support/TempDir.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/filelist/FolderBrowser.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/window/MemoEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QSignalBlocker>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTextCursor>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using quorvex::ui::TForm1;
using quorvex::ui::TMemoEdit;

namespace {

class MainWindowFixture : public quorvex::test::WindowFixture {
protected:
    // Looks the menu's actions up by object name among the menu's children.
    QAction* menuItem(const char* name) const { return window->editorMenu()->findChild<QAction*>(QLatin1String(name)); }
};

// Press and release at (2, 2) inside the widget, sent straight to it, so no event loop or real
// mouse is needed.
void click(QWidget* w) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// The find text "ab" followed by a bold red marker and "cd".
void writeMarkedText(TMemoEdit* memo) {
    // A bold red character between two normally formatted runs gives the document a marker that
    // `firstMarkerPosition` can find at index 2 and that plain-text copies lose.
    memo->clear();
    QTextCursor cursor(memo->document());
    cursor.insertText(QStringLiteral("ab"), TMemoEdit::normalFormat());
    QTextCharFormat marker;
    marker.setForeground(QColor(255, 0, 0));
    marker.setFontWeight(QFont::Bold);
    cursor.insertText(QString::fromUtf8("»"), marker);
    cursor.insertText(QStringLiteral("cd"), TMemoEdit::normalFormat());
}

} // namespace

TEST(MainWindow, CaptionCarriesNameAndVersion) {
    // A bare window, with nothing laid out or shown.
    TForm1 window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvex 5.3 64bit"));
    EXPECT_EQ(window.objectName(), QStringLiteral("Form1"));
}

// The log starts with two unstamped lines, and only the word in the first follows the language:
// one click switches it to English, and a second click restores the Czech lines exactly.
TEST(MainWindow, LogStartsWithTwoUnstampedLinesWhoseVersionWordFollowsTheLanguage) {
    TForm1 window;
    auto* log = window.findChild<quorvex::ui::TLogView*>(QStringLiteral("log"));
    ASSERT_NE(log, nullptr);
    const QStringList czech = {QStringLiteral("Quorvex verze 5.3 64bit"), QString::fromUtf8("****** začátek logu ******")};
    EXPECT_EQ(log->lines(), czech);
    window.langToClick();
    EXPECT_EQ(log->lines().first(), QStringLiteral("Quorvex version 5.3 64bit"));
    window.langToClick();
    EXPECT_EQ(log->lines(), czech);
}

TEST_F(MainWindowFixture, StartsWithPlaceholdersTabsAndDefaults) {
    auto* list = control<QListWidget>("soub");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("v těhle souborech ..."));
    EXPECT_EQ(control<QLabel>("pocet")->text(), QStringLiteral("celkem: 0"));
    EXPECT_EQ(window->memo1()->toPlainText(), QStringLiteral("... najdi tohle ..."));
    EXPECT_EQ(window->memo2()->toPlainText(), QString::fromUtf8("... a nahraď to tímhle :)"));
    // Both editors get a dark grey base with yellow text.
    for (TMemoEdit* memo : {window->memo1(), window->memo2()}) {
        EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(0x42, 0x42, 0x42));
        EXPECT_EQ(memo->palette().color(QPalette::Text), QColor(255, 255, 0));
    }

    // Object names of the pages in tab order; only the first page is visible at the start.
    const char* panels[] = {"menictextu", "kodovac", "menicznaku", "vyskyty", "nazvy_souboru", "historie_gb", "Panel1"};
    ASSERT_EQ(window->tabs()->count(), 7);
    EXPECT_EQ(window->tabs()->tabText(6), QString::fromUtf8("Výsledky"));
    EXPECT_EQ(window->currentTab(), 0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(window->tabPanel(i)->objectName(), QLatin1String(panels[i]));
        EXPECT_EQ(window->tabPanel(i)->isHidden(), i != 0) << panels[i];
    }
    EXPECT_EQ(control<QGroupBox>("historie_gb")->title(), QString::fromUtf8(" Dříve použité texty "));

    // Each option checkbox with its Czech caption and its default state.
    struct Option {
        const char* name;
        const char* caption;
        bool checked;
    };
    const Option options[] = {
        {"jen1", "jen jednou", false},     {"velikost", "rozlišuj A/a", true},  {"jenukaz", "jen ukaž", false},
        {"zalohovat", "zálohuj", true},    {"ptejse", "ptej se", false},        {"zachovat", "zachovej čas", false},
        {"docxextra", "extra DOCX XLSX", true}, {"docextra", "extra DOC XLS", true}, {"chck_logovat", "logovat", true},
    };
    for (const Option& o : options) {
        auto* box = control<QCheckBox>(o.name);
        EXPECT_EQ(box->text(), QString::fromUtf8(o.caption)) << o.name;
        EXPECT_EQ(box->isChecked(), o.checked) << o.name;
    }
    EXPECT_EQ(control<QComboBox>("combo_kodovani_in")->currentText(), QString::fromUtf8("autodetekce kódování"));
    // The output encoding list holds eight entries.
    EXPECT_EQ(control<QComboBox>("kodovani")->count(), 8);
    EXPECT_EQ(control<QComboBox>("typ")->currentText(), QStringLiteral("CRLF --> CR"));
    // The line-break conversion stays disabled until `to1line` is checked.
    EXPECT_FALSE(control<QComboBox>("typ")->isEnabled());
    EXPECT_EQ(control<QPushButton>("Button3")->text(), QString::fromUtf8("&Proveď nahrazení"));
    EXPECT_TRUE(control<QLabel>("noOfficeWarning")->isHidden());
    EXPECT_TRUE(control<QProgressBar>("ProgressBar1")->isHidden());
    // The label offers the other language, so it reads "en" while Czech is active.
    EXPECT_EQ(control<QLabel>("langTo")->text(), QStringLiteral("en"));
    EXPECT_FALSE(quorvex::ui::englishActive());
}

TEST(MainWindowStart, FirstLayoutMakesTheWindowAtLeast640By697) {
    TForm1 window;
    // Before the start the outer size is taken as given.
    window.resizeOuter(500, 500);
    EXPECT_EQ(window.outerSize(), QSize(500, 500)); // nothing is laid out before the start
    // The first layout grows a smaller window to at least 640 x 697; a window already larger keeps
    // its size.
    window.startLayout();
    EXPECT_EQ(window.outerSize(), QSize(640, 697));
    window.resizeOuter(900, 800);
    window.startLayout();
    EXPECT_EQ(window.outerSize(), QSize(900, 800));
}

// Outer sizes 765 x 697 (the designed window) and 1100 x 640 (a wide, low window). The file
// group and the tab control share what the margins, the progress strip and the five-line log
// leave, in the proportion of the designed heights (file group H / 2 - 132, tabs H / 2 + 32, a
// low window moving 50 from the one to the other).
TEST_F(MainWindowFixture, LayoutFollowsTheWindowSize) {
    // Expected values per outer size: the designed heights whose ratio splits the room, the widths
    // of the list, the options box and the code list, and the tabs' font size in points.
    struct Case {
        QSize outer;
        int designFileGroup, designTabControl, listWidth, optionWidth, asciiWidth, tabPoints;
    };
    // For 1100 x 640, half the height is 320, so the file group is designed at 320 - 132 - 50 =
    // 138 and the tabs at 320 + 32 + 50 = 402, since the low window moves 50. One pixel narrower
    // than designed drops the tab font to 8 points, while one pixel taller changes nothing.
    const Case cases[] = {
        {{765, 697}, 217, 381, 727, 128, 88, 10},
        {{1100, 640}, 138, 402, 1062, 152, 110, 10},
        {{764, 697}, 217, 381, 726, 128, 88, 8},
        {{765, 698}, 217, 381, 727, 128, 88, 10},
    };
    auto* fileGroup = control<QGroupBox>("soubory_gb");
    auto* tabControl = control("karty");
    auto* group = control<QGroupBox>("menictextu_gb");
    auto* options = control<QGroupBox>("GroupBox_cfg");
    auto* button3 = control<QPushButton>("Button3");
    auto* logovat = control<QCheckBox>("chck_logovat");
    auto* memo1 = window->memo1();
    auto* memo2 = window->memo2();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outer.width() << "x" << c.outer.height());
        window->resizeOuter(c.outer.width(), c.outer.height());
        // The heights actually given to the two, whatever the margins and log leave.
        const int shared = fileGroup->height() + tabControl->height();
        // At 765 x 697 the share is 217 / 598, about 0.363, and the file group must be within one
        // pixel of that fraction of the shared height.
        const double share = double(c.designFileGroup) / (c.designFileGroup + c.designTabControl);
        EXPECT_NEAR(fileGroup->height(), share * shared, 1.0);
        // Top to bottom without gaps or overlaps: file group, tabs, "logovat", log.
        EXPECT_EQ(tabControl->y(), fileGroup->y() + fileGroup->height() + 2);
        EXPECT_EQ(logovat->y(), tabControl->y() + tabControl->height() + 1);
        EXPECT_EQ(window->logView()->y(), logovat->y() + logovat->height());
        EXPECT_EQ(window->logView()->y() + window->logView()->height(), window->height());
        EXPECT_EQ(control("soub")->width(), c.listWidth);
        EXPECT_EQ(options->width(), c.optionWidth);
        EXPECT_EQ(window->tabs()->font().pointSize(), c.tabPoints);

        // Text tab: the editors share the group's height minus 70.
        const int editorHeight = (group->height() - 70 + 1) / 2;
        EXPECT_EQ(memo1->height(), editorHeight);
        EXPECT_EQ(memo2->height(), editorHeight);
        EXPECT_EQ(control("panel_pocitadla")->height(), memo2->y() + memo2->height() - memo1->y());
        EXPECT_LT(memo1->x() + memo1->width(), control("panel_pocitadla")->x());
        // The queue button sits 8 pixels below the replace editor, and the line-ends group 2
        // pixels higher than that.
        EXPECT_EQ(control("dofronty")->y(), memo2->y() + memo2->height() + 8);
        EXPECT_EQ(control("GroupBox_konce")->y() + 2, memo2->y() + memo2->height() + 8);
        // The replace button keeps 45 pixels from the group's bottom and ends flush with the
        // options box.
        EXPECT_EQ(button3->y(), group->height() - 45);
        EXPECT_EQ(button3->x() + button3->width(), options->x() + options->width());
        auto* ascii = control("ascii");
        // The code list lies over the find editor's right end, just as high as the editor.
        EXPECT_EQ(ascii->width(), c.asciiWidth);
        EXPECT_EQ(ascii->height(), memo1->height());
        EXPECT_EQ(ascii->x() + ascii->width(), memo1->x() + memo1->width());

        auto* update = control("checknewver");
        // The update label keeps 8 pixels from the window's right edge, and the language label
        // sits 35 pixels left of it.
        EXPECT_EQ(update->x() + update->width(), window->width() - 8);
        EXPECT_EQ(control("langTo")->x(), update->x() - 35);
    }
}

TEST_F(MainWindowFixture, LowWindowMovesTheListPicturesAndHiddenLogGivesItsHeightToTheTabs) {
    auto* picture = control("Panel6");
    // The picture is put at 70 first so that the move to 40 in a low window can be seen.
    picture->move(7, 70);
    auto* fileGroup = control<QGroupBox>("soubory_gb");
    auto share = [&] { return double(fileGroup->height()) / (fileGroup->height() + window->tabControl()->height()); };
    // At 669 high, half the height gives 202.5 - 50 for the file group and 366.5 + 50 for the
    // tabs; at 670 the move is gone and the heights are 203 and 367.
    window->resizeOuter(800, 669);
    EXPECT_EQ(picture->y(), 40);
    EXPECT_NEAR(share(), 153.0 / (153 + 417), 0.005) << "50 pixels moved from the file group to the tabs";
    window->resizeOuter(800, 670);
    EXPECT_NEAR(share(), 203.0 / (203 + 367), 0.005);

    window->resizeOuter(800, 697);
    const int shown = window->tabControl()->height();
    auto* logovat = control<QCheckBox>("chck_logovat");
    // Unchecking "logovat" hides the log, stops logging, and gives the log's height to the tabs;
    // checking it again restores both.
    logovat->setChecked(false);
    EXPECT_TRUE(window->logView()->isHidden());
    EXPECT_FALSE(window->logView()->loggingEnabled());
    EXPECT_EQ(window->tabControl()->height(), shown + window->logView()->height());
    logovat->setChecked(true);
    EXPECT_FALSE(window->logView()->isHidden());
    EXPECT_EQ(window->tabControl()->height(), shown);
    // The log lies at the bottom, below the tabs.
    EXPECT_GE(window->logView()->y(), window->tabControl()->y() + window->tabControl()->height());
    EXPECT_EQ(window->logView()->y() + window->logView()->height(), window->height());
}

TEST_F(MainWindowFixture, OpenBrowserNarrowsTheList) {
    // Showing the browser panel makes the list end before it.
    auto* browser = control("Panel2");
    browser->show();
    // At 765 wide the list gets 741 - 378 = 363, and the browser starts 4 pixels after it, at 7 +
    // 363 + 4 = 374.
    window->resizeOuter(765, 697); // file group 741 wide
    EXPECT_EQ(control("soub")->width(), 741 - 378);
    EXPECT_EQ(browser->x(), 7 + 741 - 378 + 4);
    window->resizeOuter(1100, 697); // file group 1076 wide
    EXPECT_EQ(browser->x(), 625);
    EXPECT_EQ(control("soub")->width(), 625 - 4 - 7) << "the list ends before the browser";
    browser->hide();
    // A layout with the browser hidden gives the list the group's width less 7 pixels on each side
    // again.
    window->layoutWindow();
    EXPECT_EQ(control("soub")->width(), 1076 - 14);
}

TEST_F(MainWindowFixture, ShownWindowIsNoTallerThanTheWorkArea) {
    window->show();
    const int available = window->screen()->availableGeometry().height();
    // Asked for 200 pixels more than the work area, `layoutWindow` must shrink the frame back
    // within it.
    window->resize(window->width(), available + 200);
    window->layoutWindow();
    EXPECT_LE(window->frameGeometry().height(), available);
}

TEST_F(MainWindowFixture, ZoomMovesBothEditorsWithinTenToFiveHundred) {
    // A zoom command's starting value, the command, and the value both editors must end at.
    struct Step {
        int from;
        void (TForm1::*command)();
        int to;
    };
    // Zoom moves in steps of 10 and stays within 10 to 500; 495 zoomed in becomes 500, and a reset
    // always returns to 100.
    const Step steps[] = {
        {100, &TForm1::zoomIn, 110}, {10, &TForm1::zoomOut, 10},  {20, &TForm1::zoomOut, 10},
        {500, &TForm1::zoomIn, 500}, {495, &TForm1::zoomIn, 500}, {230, &TForm1::zoomReset, 100},
    };
    for (const Step& s : steps) {
        window->setEditorZoom(s.from);
        (window.get()->*s.command)();
        EXPECT_EQ(window->memo1()->zoom(), s.to) << s.from;
        EXPECT_EQ(window->memo2()->zoom(), s.to) << s.from;
    }

    // Ctrl + wheel: one notch (120) is one percent, on either editor.
    window->setEditorZoom(100);
    // An angle delta of 240 is two notches, so zoom goes from 100 to 102. The event goes to the
    // replace editor's viewport, and the find editor follows.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->memo2()->viewport(), &wheel);
    EXPECT_EQ(window->memo1()->zoom(), 102);
    EXPECT_EQ(window->memo2()->font().pixelSize(), window->memo1()->font().pixelSize());

    // The menu shows the level as a disabled caption; reset is enabled only while the zoom differs
    // from 100.
    window->prepareEditorMenu(window->memo1());
    EXPECT_EQ(menuItem("zoom_uroven_popup")->text(), QStringLiteral("Zoom: 102%"));
    EXPECT_FALSE(menuItem("zoom_uroven_popup")->isEnabled());
    EXPECT_TRUE(menuItem("zoom_reset_popup")->isEnabled());
    window->zoomReset();
    window->prepareEditorMenu(window->memo1());
    EXPECT_FALSE(menuItem("zoom_reset_popup")->isEnabled());
}

// The menu is rebuilt for the editor it is opened on. Special definitions and the code list belong
// to the find editor only, and removing spaces to the replace editor only.
TEST_F(MainWindowFixture, EditorMenuShowsWhatFitsTheEditorItWasOpenedOn) {
    auto* list = control<QListWidget>("soub");
    window->prepareEditorMenu(window->memo1());
    EXPECT_TRUE(menuItem("specdef_popup")->isVisible());
    EXPECT_TRUE(menuItem("showASC")->isVisible());
    EXPECT_FALSE(menuItem("mazat_mezery")->isVisible());
    // Showing occurrences needs a real file in the list, which the placeholder is not, and no
    // special definition in the find text.
    EXPECT_FALSE(menuItem("zobraz_vyskyty_popup")->isEnabled()) << "the list holds only its placeholder";

    list->clear();
    list->addItem(QStringLiteral("/tmp/a.txt"));
    window->prepareEditorMenu(window->memo1());
    EXPECT_TRUE(menuItem("zobraz_vyskyty_popup")->isEnabled());
    writeMarkedText(window->memo1());
    window->prepareEditorMenu(window->memo1());
    EXPECT_FALSE(menuItem("zobraz_vyskyty_popup")->isEnabled()) << "a special definition in the find text";

    window->memo2()->clear();
    // On the replace editor, both clearing and showing occurrences follow whether that editor
    // holds text, even while the find text still carries its marker.
    window->prepareEditorMenu(window->memo2());
    EXPECT_FALSE(menuItem("specdef_popup")->isVisible());
    EXPECT_FALSE(menuItem("showASC")->isVisible());
    EXPECT_TRUE(menuItem("mazat_mezery")->isVisible());
    EXPECT_FALSE(menuItem("vymazat_popup")->isEnabled());
    EXPECT_FALSE(menuItem("zobraz_vyskyty_popup")->isEnabled());
    window->memo2()->setPlainText(QStringLiteral("x"));
    window->prepareEditorMenu(window->memo2());
    EXPECT_TRUE(menuItem("vymazat_popup")->isEnabled());
    EXPECT_TRUE(menuItem("zobraz_vyskyty_popup")->isEnabled());
}

TEST_F(MainWindowFixture, LineBreakItemsFollowAndSetTheEditorsLabel) {
    auto* label1 = control<QLabel>("memo1_breakline");
    auto* label2 = control<QLabel>("memo2_breakline");
    label2->setText(QStringLiteral("LF"));
    // The checked line-break item follows the label of the editor the menu is prepared for; the
    // find editor's label starts at CRLF.
    window->prepareEditorMenu(window->memo2());
    EXPECT_TRUE(menuItem("zalomeni_LF")->isChecked());
    EXPECT_FALSE(menuItem("zalomeni_CRLF")->isChecked());
    window->prepareEditorMenu(window->memo1());
    EXPECT_TRUE(menuItem("zalomeni_CRLF")->isChecked());

    // Opened from the replace editor's label it acts on the replace editor, also in English.
    window->langToClick();
    // Clicking the replace editor's label opens the menu with that editor as its target, and the
    // chosen break then changes only that editor's label.
    click(label2);
    EXPECT_EQ(window->editorMenuTarget(), window->memo2());
    window->editorMenu()->hide();
    menuItem("zalomeni_RS")->trigger();
    EXPECT_EQ(label2->text(), QStringLiteral("RS"));
    EXPECT_EQ(label1->text(), QStringLiteral("CRLF"));
    // A second click returns to Czech.
    window->langToClick();
}

TEST_F(MainWindowFixture, CopyAndSwapBetweenTheEditors) {
    TMemoEdit* find = window->memo1();
    TMemoEdit* replace = window->memo2();

    // Copy down while the find editor shows its placeholder empties both.
    window->copyDown();
    EXPECT_TRUE(find->toPlainText().isEmpty());
    EXPECT_TRUE(replace->toPlainText().isEmpty());

    // Swap leaves the coloured marker behind.
    writeMarkedText(find);
    replace->setPlainText(QStringLiteral("new"));
    // A swap carries plain text only, so the marker is lost on the way.
    window->swapEditors();
    EXPECT_EQ(replace->toPlainText(), QStringLiteral("abcd"));
    EXPECT_EQ(replace->firstMarkerPosition(), -1);
    EXPECT_EQ(find->toPlainText(), QStringLiteral("new"));

    // Copy up keeps colours; copy down gives plain text.
    writeMarkedText(replace);
    // Copying up keeps the formats, so the marker stays at index 2; copying down drops them.
    window->copyUp();
    EXPECT_EQ(find->toPlainText(), QString::fromUtf8("ab»cd"));
    EXPECT_EQ(find->firstMarkerPosition(), 2);
    window->copyDown();
    EXPECT_EQ(replace->toPlainText(), QString::fromUtf8("ab»cd"));
    EXPECT_EQ(replace->firstMarkerPosition(), -1);

    // A placeholder in English counts as a placeholder too.
    find->setPlainText(QStringLiteral("... find this ..."));
    replace->setPlainText(QStringLiteral("... and replace it with this :)"));
    // English placeholders count as empty too, so swapping two placeholders empties both editors.
    window->swapEditors();
    EXPECT_TRUE(find->toPlainText().isEmpty());
    EXPECT_TRUE(replace->toPlainText().isEmpty());
}

TEST_F(MainWindowFixture, PlaceholdersGoAwayWhenTheUserComesIn) {
    // A click on the viewport and a focus-in each clear a placeholder.
    click(window->memo1()->viewport());
    EXPECT_TRUE(window->memo1()->toPlainText().isEmpty());
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(window->memo2(), &focusIn);
    EXPECT_TRUE(window->memo2()->toPlainText().isEmpty());

    // Real text stays.
    window->memo1()->setPlainText(QStringLiteral("keep"));
    // Text that is not a placeholder survives the same click.
    click(window->memo1()->viewport());
    EXPECT_EQ(window->memo1()->toPlainText(), QStringLiteral("keep"));
}

TEST_F(MainWindowFixture, CountersInBothLanguages) {
    struct Case {
        QString text;
        const char *csSize, *csLines, *enSize, *enLines;
    };
    // A line break counts as two characters: "1\n2\n3\n4\n5" is 5 characters plus 4 breaks of 2
    // each, 13 in all. A trailing break adds no line, and English uses the singular for both 0 and
    // 1.
    const Case cases[] = {
        {QString(), "0 znaků", "0 řádek", "0 char", "0 line"},
        {QStringLiteral("a"), "1 znaků", "1 řádek", "1 char", "1 line"},
        {QStringLiteral("ab\ncd"), "6 znaků", "2 řádky", "6 chars", "2 lines"},
        {QStringLiteral("1\n2\n3\n4\n5"), "13 znaků", "5 řádek", "13 chars", "5 lines"},
        {QStringLiteral("a\n"), "3 znaků", "1 řádek", "3 chars", "1 line"},
    };
    auto* size = control<QLabel>("velikost1");
    auto* lines = control<QLabel>("radek1");
    for (const Case& c : cases) {
        window->memo1()->setPlainText(c.text);
        EXPECT_EQ(size->text(), QString::fromUtf8(c.csSize));
        EXPECT_EQ(lines->text(), QString::fromUtf8(c.csLines));
        window->langToClick();
        EXPECT_EQ(size->text(), QString::fromUtf8(c.enSize));
        EXPECT_EQ(lines->text(), QString::fromUtf8(c.enLines));
        window->langToClick();
    }
    // The size label stays yellow up to 2047 characters and changes colour from 2048 on.
    window->memo1()->setPlainText(QString(2047, QLatin1Char('x')));
    EXPECT_EQ(size->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    window->memo1()->setPlainText(QString(2048, QLatin1Char('x')));
    EXPECT_NE(size->palette().color(QPalette::WindowText), QColor(255, 255, 0));
}

TEST_F(MainWindowFixture, CharacterCodeListShowsEachCharacter) {
    // Checking the menu item shows the code list, with one entry per character as "index:code
    // character".
    window->memo1()->setPlainText(QStringLiteral("a\nb"));
    menuItem("showASC")->setChecked(true);
    auto* list = control<QListWidget>("ascii");
    EXPECT_FALSE(list->isHidden());
    // The line break takes two entries, so "b" is fourth.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("1:97 a"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("4:98 b"));
    window->memo1()->setPlainText(QString(2047, QLatin1Char('x')));
    // 2047 characters give 2047 entries followed by one ellipsis entry.
    EXPECT_EQ(list->count(), 2048);
    EXPECT_EQ(list->item(2047)->text(), QString::fromUtf8("…"));
}

TEST_F(MainWindowFixture, OptionHandlersEnableAndHideTheirControls) {
    auto* to1line = control<QCheckBox>("to1line");
    auto* typ = control<QComboBox>("typ");
    // Checking `to1line` enables the conversion type, hides the editors, the counters and the copy
    // buttons, and disables the options that act on editor text.
    to1line->setChecked(true);
    EXPECT_TRUE(typ->isEnabled());
    for (const char* hidden : {"memo1", "memo2", "panel_pocitadla", "BitBtn1", "prohod", "BitBtn2"})
        EXPECT_TRUE(control(hidden)->isHidden()) << hidden;
    for (const char* disabled : {"jen1", "velikost", "jenukaz", "docxextra", "ptejse", "dofronty"})
        EXPECT_FALSE(control(disabled)->isEnabled()) << disabled;
    to1line->setChecked(false);
    EXPECT_FALSE(typ->isEnabled());
    EXPECT_FALSE(control("memo1")->isHidden());
    EXPECT_TRUE(control("jen1")->isEnabled());

    // Button16 turns each conversion round.
    const int reverse[] = {2, 3, 0, 1};
    for (int i = 0; i < 4; ++i) {
        typ->setCurrentIndex(i);
        control<QPushButton>("Button16")->click();
        EXPECT_EQ(typ->currentIndex(), reverse[i]) << i;
    }

    // "jen ukaž" only shows what would change, so backup, keeping the time and asking are
    // disabled, and the replace editor is hidden.
    control<QCheckBox>("jenukaz")->setChecked(true);
    for (const char* disabled : {"zalohovat", "zachovat", "ptejse"}) EXPECT_FALSE(control(disabled)->isEnabled());
    EXPECT_TRUE(window->memo2()->isHidden());
    control<QCheckBox>("jenukaz")->setChecked(false);
    EXPECT_TRUE(control("zalohovat")->isEnabled());
    EXPECT_FALSE(window->memo2()->isHidden());

    control<QCheckBox>("zalohovat")->setChecked(false);
    // With backups off, the backup settings button is disabled.
    EXPECT_FALSE(control("btn_backup_option")->isEnabled());
    control<QCheckBox>("ptejse")->setChecked(true);
    // Asking before each change disables "jen jednou".
    EXPECT_FALSE(control("jen1")->isEnabled());

    // The warning unchecks and disables the extra DOC option and shows the warning label; a
    // double-click on the label enables the option again.
    window->showOfficeWarning();
    EXPECT_FALSE(control<QCheckBox>("docextra")->isChecked());
    EXPECT_FALSE(control("docextra")->isEnabled());
    EXPECT_FALSE(control("noOfficeWarning")->isHidden());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(control("noOfficeWarning"), &dbl);
    EXPECT_TRUE(control("docextra")->isEnabled());
}

TEST_F(MainWindowFixture, UserTabChoiceRunsTheExtraStepProgramChoiceDoesNot) {
    std::vector<int> selected;
    // Records every emission of `tabSelected`.
    QObject::connect(window.get(), &TForm1::tabSelected, [&selected](int tab) { selected.push_back(tab); });
    // Changing the tab through the tab control counts as the user's choice and emits the signal
    // once.
    window->tabs()->setCurrentIndex(TForm1::HistoryTab);
    EXPECT_EQ(selected, std::vector<int>{TForm1::HistoryTab});
    EXPECT_FALSE(window->tabPanel(TForm1::HistoryTab)->isHidden());
    EXPECT_TRUE(window->tabPanel(TForm1::TextTab)->isHidden());

    // `showTab` switches pages without emitting, so the count stays at one.
    window->showTab(TForm1::ResultsTab);
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_FALSE(window->tabPanel(TForm1::ResultsTab)->isHidden());
    EXPECT_TRUE(window->tabPanel(TForm1::HistoryTab)->isHidden());
}

namespace {
struct TaskbarRecord {
    // Every state and every (completed, total) pair the window reports, in order.
    std::vector<quorvex::platform::TaskbarProgress::State> states;
    std::vector<std::pair<qint64, qint64>> values;
};
class RecordingTaskbar : public quorvex::platform::TaskbarProgress {
public:
    // Holds the record by reference, so the test can read the calls after the window has taken
    // ownership of the taskbar object.
    explicit RecordingTaskbar(TaskbarRecord& record) : m_record(record) {}
    void setState(State state) override { m_record.states.push_back(state); }
    void setValue(qint64 completed, qint64 total) override { m_record.values.emplace_back(completed, total); }

private:
    TaskbarRecord& m_record;
};
} // namespace

TEST_F(MainWindowFixture, ProgressGoesToTheBarAndTheTaskbar) {
    using State = quorvex::platform::TaskbarProgress::State;
    TaskbarRecord record;
    window->setTaskbarProgress(std::make_unique<RecordingTaskbar>(record));
    auto* bar = control<QProgressBar>("ProgressBar1");
    auto* label = control<QLabel>("nalez");

    // Starting with 3 steps shows the bar and its text and reports Normal with (0, 3).
    window->startProgress(3);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(label->isHidden());
    // The text lies on the bar, and both end before "logovat".
    EXPECT_GE(label->x(), bar->x());
    EXPECT_LE(label->geometry().right(), bar->geometry().right());
    EXPECT_LT(bar->geometry().right(), control("chck_logovat")->x());
    // The text spans about the whole window less the margins and the "logovat" checkbox.
    EXPECT_GE(label->width(), window->width() - 20 - control("chck_logovat")->width() - 24);
    EXPECT_EQ(label->height(), bar->height());
    window->stepProgress(2);
    EXPECT_EQ(bar->value(), 2);
    // Finishing hides the bar and reports the None state.
    window->finishProgress();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(record.states, (std::vector<State>{State::Normal, State::None}));
    EXPECT_EQ(record.values, (std::vector<std::pair<qint64, qint64>>{{0, 3}, {2, 3}}));

    // An empty run reports no position.
    record = {};
    // With a total of 0, no position pair is reported at all.
    window->startProgress(0);
    window->stepProgress(0);
    window->finishProgress();
    EXPECT_TRUE(record.values.empty());
}

TEST_F(MainWindowFixture, ClickableLabelsLightUpUnderTheMouse) {
    // Each clickable label turns yellow on enter and white on leave.
    for (const char* name : {"checknewver", "langTo", "memo1_breakline", "memo2_breakline"}) {
        auto* label = control<QLabel>(name);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), label->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(label, &enter);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::yellow)) << name;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white)) << name;
    }
    // A click on the language label switches to English.
    click(control("langTo"));
    EXPECT_TRUE(quorvex::ui::englishActive());
}

// The browser follows the disk: a folder deleted behind its back gives way to the folder above
// it, and files that come or go show without the user choosing the folder again.
TEST_F(MainWindowFixture, FolderBrowserFollowsChangesOnDisk) {
    quorvex::test::TempDir dir;
    // A subfolder with two files and one file above it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("gone")));
    dir.write(QStringLiteral("gone/a.txt"), "a");
    dir.write(QStringLiteral("gone/b.txt"), "b");
    dir.write(QStringLiteral("top.txt"), "t");
    quorvex::ui::TFolderBrowser* browser = window->fileListPanel()->browser();
    ASSERT_TRUE(browser->setFolder(dir.file(QStringLiteral("gone"))));
    ASSERT_EQ(browser->shownNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    // Polls events in 20 ms slices for up to 5 seconds, then returns whether the condition finally
    // holds.
    auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };

    // A file added in the shown folder appears, and the marks the user made stay.
    browser->fileList()->item(1)->setSelected(true);
    dir.write(QStringLiteral("gone/c.txt"), "c");
    EXPECT_TRUE(waitFor([&] { return browser->shownNames().size() == 3; })) << browser->shownNames().join(' ').toStdString();
    EXPECT_EQ(browser->markedNames(), QStringList{QStringLiteral("b.txt")});

    // Deleting the shown folder makes the browser move to the parent, which holds only `top.txt`.
    ASSERT_TRUE(QDir(dir.file(QStringLiteral("gone"))).removeRecursively());
    EXPECT_TRUE(waitFor([&] { return !browser->shownNames().contains(QStringLiteral("a.txt")); }));
    EXPECT_EQ(browser->shownNames(), QStringList{QStringLiteral("top.txt")});
    EXPECT_EQ(QDir(browser->folder()), QDir(dir.path()));
}

// Coming back to the window lists the folder anew (changes the watcher may not report, such as
// a folder on a network share).
TEST_F(MainWindowFixture, FolderBrowserListsTheFolderAgainWhenTheWindowIsActivated) {
    quorvex::test::TempDir dir;
    dir.write(QStringLiteral("a.txt"), "a");
    window->fileListPanel()->openBrowser();
    window->show();
    // The window's own activation is processed now, so it cannot relist the folder later in the
    // test.
    QApplication::processEvents(); // the window's own activation
    quorvex::ui::TFolderBrowser* browser = window->fileListPanel()->browser();
    ASSERT_TRUE(browser->setFolder(dir.path()));
    // Blocking the watcher's signals leaves the activation as the only way the new file can show.
    const QSignalBlocker quiet(browser->findChild<QFileSystemWatcher*>());
    dir.write(QStringLiteral("b.txt"), "b");
    QApplication::processEvents();
    EXPECT_EQ(browser->shownNames(), QStringList{QStringLiteral("a.txt")});
    QEvent activate(QEvent::WindowActivate);
    // Sent straight to the window, the activation relists the folder at once, so the new file
    // shows without processing events.
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(browser->shownNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}
