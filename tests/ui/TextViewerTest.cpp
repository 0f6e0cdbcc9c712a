/*
 * Tests the log text viewer TForm4: zoom through menu actions, Ctrl+wheel and setZoom; the zoom
 * suffix in its caption; forward find with the not-found question; clearing the log; opening the
 * log copy modally; and the wrap switch. ViewerFixture owns one TForm4 per test and reaches its
 * actions by object name. Modal questions (TMyDialog) and the modal viewer itself are answered
 * through ModalDriver queues whose chained actions run in order. Some tests rely on process-wide
 * state: textViewer() must return the fixture's viewer, and registerLanguageLabel stays in effect
 * until it is reset with nullptr.
 */
#include "ModalDriver.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/log/TextViewer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using quorvex::test::ModalDriver;
using namespace quorvex::ui;

namespace {

class ViewerFixture : public ::testing::Test {
protected:
    // Looks up one of the viewer's actions by object name and records a non-fatal failure that
    // names the action when it is missing.
    QAction* action(const char* name) {
        auto* a = viewer.findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // Sends a wheel turn over the text; true when the viewer kept it for itself.
    bool wheel(int delta, Qt::KeyboardModifiers mods) {
        QWidget* area = viewer.textArea()->viewport();
        const QPointF at(10, 10);
        // The wheel event is aimed at the text area's viewport, where a scroll area receives wheel
        // input, and carries the modifiers under test.
        QWheelEvent e(at, area->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        return QApplication::sendEvent(area, &e);
    }

    QPair<int, int> selection() const {
        const QTextCursor c = viewer.textArea()->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }

    TForm4 viewer;
};

QStringList buttonCaptions(const QWidget* dialog) {
    QList<QPushButton*> list = dialog->findChildren<QPushButton*>();
    // Sorting by x puts the captions in on-screen left-to-right order, whatever order the buttons
    // were created in.
    std::sort(list.begin(), list.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList out;
    for (const QPushButton* b : list) out << b->text();
    return out;
}

// Answers the "not found" question with the button at `position` (1-based).
ModalDriver<TMyDialog>::Action answer(int position, QStringList* seenCaptions = nullptr) {
    return [position, seenCaptions](TMyDialog* d) {
        // Records the title first, then the button captions left to right.
        if (seenCaptions) *seenCaptions << d->windowTitle() << buttonCaptions(d);
        QList<QPushButton*> list = d->findChildren<QPushButton*>();
        // The same left-to-right sort, so position 1 means the leftmost button.
        std::sort(list.begin(), list.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        list.at(position - 1)->click();
    };
}

} // namespace

TEST_F(ViewerFixture, ZoomStepsAndBounds) {
    EXPECT_EQ(viewer.zoom(), 100);
    // The menu updates its entries on aboutToShow, so the signal is emitted by hand. At 100 the
    // reset entry is off.
    Q_EMIT viewer.popupMenu()->aboutToShow();
    EXPECT_FALSE(action("zoom_reset")->isEnabled());

    // From 499 one step of 10 lands on 509. A second step leaves 509, so the menu's upper limit
    // stops further steps without pulling the value back.
    viewer.setZoom(499);
    action("zoom_plus")->trigger();
    EXPECT_EQ(viewer.zoom(), 509);
    action("zoom_plus")->trigger();
    EXPECT_EQ(viewer.zoom(), 509);
    Q_EMIT viewer.popupMenu()->aboutToShow();
    EXPECT_TRUE(action("zoom_reset")->isEnabled());

    action("zoom_reset")->trigger();
    EXPECT_EQ(viewer.zoom(), 100);
    action("zoom_minus")->trigger();
    EXPECT_EQ(viewer.zoom(), 90);
    EXPECT_TRUE(action("zoom_reset")->isEnabled()); // already usable through Ctrl+R

    // No lower step of its own; the text area's limit holds.
    viewer.setZoom(TForm4::kMinZoom + 5);
    action("zoom_minus")->trigger();
    action("zoom_minus")->trigger();
    EXPECT_EQ(viewer.zoom(), TForm4::kMinZoom);

    viewer.setZoom(200);
    // At 200% the font is 26 pixels, so 100% means 13 pixels. The wheel test's formula uses the
    // same 13.
    EXPECT_EQ(viewer.textArea()->font().pixelSize(), 26);
}

TEST_F(ViewerFixture, CtrlWheelZoomsByDeltaOverHundredAndRewritesTheCaption) {
    struct Case {
        int delta;
        Qt::KeyboardModifiers mods;
        int zoomChange;
    };
    // The zoom changes by delta / 100 with integer division, truncated toward zero: 120 gives 1,
    // −240 gives −2, −150 gives −1 and 99 gives 0. Shift with Ctrl, or no Ctrl at all, changes
    // nothing.
    const Case cases[] = {
        {120, Qt::ControlModifier, 1},
        {-240, Qt::ControlModifier, -2},
        {-150, Qt::ControlModifier, -1}, // toward zero
        {99, Qt::ControlModifier, 0},
        {120, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {120, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        viewer.setZoom(100);
        wheel(c.delta, c.mods);
        EXPECT_EQ(viewer.zoom(), 100 + c.zoomChange) << c.delta;
        // the text area never zooms on its own behind the viewer's back
        EXPECT_EQ(viewer.textArea()->font().pixelSize(), qRound(13 * viewer.zoom() / 100.0)) << c.delta;
    }

    // Ctrl+wheel is kept from the text area; a plain turn still scrolls.
    QStringList many;
    for (int i = 0; i < 300; ++i) many << QStringLiteral("line %1").arg(i);
    // Three hundred lines give the text area a vertical scroll range, so the scroll checks below
    // can tell a scroll from no scroll.
    viewer.setText(many.join(QLatin1Char('\n')));
    viewer.show();
    wheel(-120, Qt::ControlModifier);
    // The Ctrl wheel turn zoomed instead of scrolling, so the scroll bar stays at the top.
    EXPECT_EQ(viewer.textArea()->verticalScrollBar()->value(), 0);
    wheel(-120, Qt::NoModifier);
    EXPECT_GT(viewer.textArea()->verticalScrollBar()->value(), 0);

    viewer.setZoom(100);
    viewer.setWindowTitle(QStringLiteral("log"));
    wheel(120, Qt::ControlModifier);
    // 100 + 120/100 = 101, so the suffix appears. The turn back to 100 removes it.
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("log (101% zoom)"));
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("log"));

    // The wheel has no cap of the menu's kind.
    viewer.setZoom(509);
    // The wheel ignores the menu's cap: 509 + 1200/100 = 521.
    wheel(1200, Qt::ControlModifier);
    EXPECT_EQ(viewer.zoom(), 521);
    viewer.setZoom(120);
    wheel(120, Qt::NoModifier); // any turn over the text brings the caption up to date
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("log (120% zoom)"));
}

TEST(TextViewerCaption, ZoomSuffixReplacesOnlyItself) {
    struct Case {
        const char* caption;
        int zoom;
        const char* expected;
    };
    const Case cases[] = {
        {"log", 100, "log"},
        {"log", 120, "log (120% zoom)"},
        {"log (130% zoom)", 90, "log (90% zoom)"},
        {"log (130% zoom)", 100, "log"},
        // a path with its own brackets keeps them
        {"/home/eva/Kopie (2)/a.txt", 110, "/home/eva/Kopie (2)/a.txt (110% zoom)"},
        {"/home/eva/Kopie (2)/a.txt (110% zoom)", 100, "/home/eva/Kopie (2)/a.txt"},
    };
    // Only a trailing " (N% zoom)" suffix is replaced or removed, and zoom 100 gives the bare
    // caption, so brackets earlier in a path stay.
    for (const Case& c : cases)
        EXPECT_EQ(TForm4::captionWithZoom(QString::fromUtf8(c.caption), c.zoom), QString::fromUtf8(c.expected)) << c.caption;
}

TEST_F(ViewerFixture, FindRunsForwardAndOffersToStartOver) {
    viewer.setText(QStringLiteral("alpha beta Alpha alphabet"));
    TFindDialog* find = viewer.findDialog();
    find->show();
    find->setFindText(QStringLiteral("alpha"));
    // Case matching is on by default, so the first searches skip "Alpha" at 11.
    ASSERT_TRUE(find->matchCase()); // preset

    QStringList asked;
    ModalDriver<TMyDialog> driver;
    // Two answers are queued: the first picks the left button, "Pokračovat", and records the
    // captions; the second picks "Přerušit".
    driver.then(answer(1, &asked)).then(answer(2));

    viewer.findNext();
    EXPECT_EQ(selection(), qMakePair(0, 5));
    viewer.findNext();
    // In "alpha beta Alpha alphabet", case-sensitive "alpha" next occurs at 17, the start of
    // "alphabet".
    EXPECT_EQ(selection(), qMakePair(17, 22)); // inside "alphabet"
    viewer.findNext();                          // nothing further: "Pokračovat" starts over
    EXPECT_EQ(selection(), qMakePair(0, 5));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Nenalezeno"), QStringLiteral("Pokračovat"), QStringLiteral("Přerušit")}));
    EXPECT_TRUE(find->isVisible());

    find->setWholeWord(true);
    // With whole words on, neither "Alpha" (case) nor "alphabet" (not whole) matches after 0. The
    // selection stays at 0–5.
    viewer.findNext(); // no whole "alpha" after the first: "Přerušit" closes the find window
    EXPECT_EQ(driver.handled(), 2);
    EXPECT_FALSE(find->isVisible());
    EXPECT_EQ(selection(), qMakePair(0, 5));

    find->setMatchCase(false);
    // Whole words stay on with case matching now off, so "Alpha" at 11–16 is found even though the
    // find window is hidden.
    viewer.findNext();
    EXPECT_EQ(selection(), qMakePair(11, 16)); // "Alpha"
}

TEST_F(ViewerFixture, TextNeverFoundAsksUntilStopped) {
    QLabel langTo(QStringLiteral("cs")); // English
    registerLanguageLabel(&langTo);
    viewer.setText(QStringLiteral("abc"));
    viewer.findDialog()->show();
    viewer.findDialog()->setFindText(QStringLiteral("zzz"));

    QStringList asked;
    ModalDriver<TMyDialog> driver;
    // Each "Yes" starts over and again finds nothing, so one findNext asks three times until "No"
    // stops it.
    driver.then(answer(1)).then(answer(1)).then(answer(2, &asked));
    viewer.findNext();
    // The language label is unregistered so later tests do not inherit English.
    registerLanguageLabel(nullptr);

    EXPECT_EQ(driver.handled(), 3);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Not found"), QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_FALSE(viewer.findDialog()->isVisible());
}

TEST_F(ViewerFixture, VymazatEmptiesViewerAndLogView) {
    TLogView log;
    log.appendUnstamped(QStringLiteral("Quorvex 5.3 64bit"));
    zapis_log(QStringLiteral("entry"), true);
    viewer.setText(log.toPlainText());

    // clearlog must empty both the viewer and the log view it was filled from.
    action("clearlog")->trigger();
    EXPECT_TRUE(viewer.text().isEmpty());
    EXPECT_TRUE(log.hasNoLines());

    zapis_log(QStringLiteral("after"), false);
    // After clearing, only the new entry remains.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("after")});
}

TEST_F(ViewerFixture, DoubleClickOnTheLogOpensItsCopyInLogMode) {
    TLogView log;
    log.appendUnstamped(QStringLiteral("****** začátek logu ******"));
    zapis_log(QStringLiteral("entry"), true);
    // The double click opens this viewer only because it is the one textViewer() returns.
    ASSERT_EQ(textViewer(), &viewer);
    // The status set here must be gone in log mode: empty and hidden.
    viewer.setStatusText(QStringLiteral("size 12"));
    viewer.setStatusBarVisible(true);

    QString title, shown, status;
    bool statusVisible = true, editorEntry = true, clearEntry = false;
    ModalDriver<TForm4> driver;
    driver.then([&](TForm4* v) {
        title = v->windowTitle();
        shown = v->text();
        status = v->statusText();
        statusVisible = v->statusBarVisible();
        editorEntry = action("open_in_ntpd")->isVisible();
        clearEntry = action("clearlog")->isVisible();
        v->close();
    });
    const QPointF at(5, 5);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, log.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A left double click on the log's viewport opens the viewer modally with the log's lines.
    QApplication::sendEvent(log.viewport(), &click);

    EXPECT_EQ(driver.handled(), 1);
    EXPECT_EQ(title, QStringLiteral("log"));
    EXPECT_EQ(shown, log.lines().join(QLatin1Char('\n')));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_FALSE(statusVisible);
    EXPECT_FALSE(editorEntry);
    EXPECT_TRUE(clearEntry);
    // The editor entry hidden in log mode is visible again once the modal viewer has closed.
    EXPECT_TRUE(action("open_in_ntpd")->isVisible()); // back for the next caller
}

TEST_F(ViewerFixture, OpenInEditorLeavesItsCaptionAndCloses) {
    ModalDriver<TForm4> driver;
    // The first showModal triggers the editor entry, which closes the viewer. The second showModal
    // is closed by hand, so its flag must be false again.
    driver.then([&](TForm4*) { action("open_in_ntpd")->trigger(); })
        .then([](TForm4* v) { v->close(); });

    viewer.setWindowTitle(QStringLiteral("/tmp/a.txt"));
    viewer.showModal();
    EXPECT_TRUE(viewer.openInEditorRequested());
    // Asking for the editor replaces the caption "/tmp/a.txt" with kOpeningInEditorCaption.
    EXPECT_EQ(viewer.windowTitle(), TForm4::kOpeningInEditorCaption);

    viewer.setWindowTitle(QStringLiteral("/tmp/b.txt"));
    viewer.showModal();
    EXPECT_FALSE(viewer.openInEditorRequested());
}

TEST_F(ViewerFixture, WrapEntrySwitchesWrappingAndScrollBars) {
    QPlainTextEdit* area = viewer.textArea();
    EXPECT_EQ(area->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // One trigger turns wrapping off and switches both scroll bars to always on. Wrapping starts
    // on with no horizontal scroll bar.
    action("zalamovat_radky")->trigger();
    EXPECT_FALSE(viewer.wordWrap());
    EXPECT_EQ(area->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ViewerFixture, ClosingTheViewerClosesTheFindWindow) {
    viewer.show();
    action("Najt1")->trigger();
    EXPECT_TRUE(viewer.findDialog()->isVisible());
    // Closing the viewer must also hide its find window, which was opened through the Najt1
    // action.
    viewer.close();
    EXPECT_FALSE(viewer.findDialog()->isVisible());
}
