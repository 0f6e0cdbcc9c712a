#include "WindowFixture.h"

#include "encoding/EncodingDetection.h"
#include "ui/filelist/FileListDelegate.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/window/LayoutRules.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/results/ResultsPanel.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <set>
#include <utility>

using quorvex::ui::TForm1;

namespace {

// Controls that lie over another one on purpose: the clickable labels in the file group's
// caption row, the picture and the busy indicator over the empty list, the progress text on
// its bar and the character codes over the find editor.
const std::set<std::pair<QString, QString>> kIntendedOverlays = {
    {QStringLiteral("checknewver"), QStringLiteral("soubory_gb")},
    {QStringLiteral("langTo"), QStringLiteral("soubory_gb")},
    {QStringLiteral("Panel6"), QStringLiteral("soub")},
    {QStringLiteral("Panel_loader"), QStringLiteral("soub")},
    {QStringLiteral("nalez"), QStringLiteral("ProgressBar1")},
    {QStringLiteral("ascii"), QStringLiteral("memo1")},
};

bool intended(const QWidget* a, const QWidget* b) {
    return kIntendedOverlays.count({a->objectName(), b->objectName()}) > 0 ||
           kIntendedOverlays.count({b->objectName(), a->objectName()}) > 0;
}

// Our own controls carry names; Qt's inner parts of a control (scroll bars, viewports, the
// edit of a drop-down) are named "qt_..." or not at all and are the control's own business.
bool ownControl(const QWidget* w) {
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// "a over b" for every pair of visible sibling controls of the window that share a parent.
QStringList overlaps(QWidget* window) {
    QStringList found;
    QList<QWidget*> parents = window->findChildren<QWidget*>();
    parents.prepend(window);
    for (QWidget* parent : parents) {
        if (!parent->isVisibleTo(window)) continue;
        QList<QWidget*> siblings;
        for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (ownControl(child) && !child->isWindow() && child->isVisibleTo(window) && !child->geometry().isEmpty())
                siblings.append(child);
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            for (qsizetype j = i + 1; j < siblings.size(); ++j) {
                QWidget* a = siblings.at(i);
                QWidget* b = siblings.at(j);
                if (!a->geometry().intersects(b->geometry()) || intended(a, b)) continue;
                found << QStringLiteral("%1 %2 over %3 %4 in %5")
                             .arg(a->objectName())
                             .arg(QDebug::toString(a->geometry()))
                             .arg(b->objectName())
                             .arg(QDebug::toString(b->geometry()))
                             .arg(parent->objectName());
            }
        }
    }
    return found;
}

class Layout : public quorvex::test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        window->show();
    }
    // The client size asked for, as far as the screen lets the window grow.
    void resizeClient(QSize size) {
        const int available = window->screen()->availableGeometry().height();
        const int frame = window->frameGeometry().height() - window->height();
        window->resize(size.width(), std::min(size.height(), available - frame));
        QApplication::processEvents();
    }
};

} // namespace

// Under the offscreen platform the screen is 800 x 600; the full-HD case runs at full height
// under a 1920 x 1080 X server (QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 1920x1080x24").
TEST_F(Layout, NoControlCoversAnotherDownToTheSmallestWindow) {
    const QSize smallest = window->minimumSize();
    const QSize sizes[] = {smallest, {640, 520}, {765, 600}, {1920, 1080}};
    for (const bool browser : {false, true}) {
        if (browser) window->fileListPanel()->openBrowser();
        for (const char* language : {"cs", "en"}) {
            for (const QSize& size : sizes) {
                resizeClient(size);
                for (int tab = 0; tab < TForm1::TabCount; ++tab) {
                    window->tabs()->setCurrentIndex(tab);
                    QApplication::processEvents();
                    const QStringList found = overlaps(window.get());
                    EXPECT_TRUE(found.isEmpty()) << window->width() << "x" << window->height() << " " << language
                                                 << " tab " << tab << (browser ? " browser open\n" : "\n")
                                                 << found.join(QLatin1Char('\n')).toStdString();
                }
                window->tabs()->setCurrentIndex(TForm1::TextTab);
            }
            window->langToClick();
        }
    }
}

TEST_F(Layout, TheWindowStopsShrinkingAtItsSmallestSize) {
    window->resize(200, 150);
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_GE(window->outerSize().width(), 640);
}

// Enough of the list stays visible in a low window, with the browser open or closed.
TEST_F(Layout, ListKeepsFiveLinesInTheSmallestWindow) {
    resizeClient(window->minimumSize());
    const int line = window->fileListPanel()->lineHeight();
    EXPECT_GE(window->fileList()->viewport()->height(), 5 * line);
    window->fileListPanel()->openBrowser();
    QApplication::processEvents();
    EXPECT_GE(window->fileList()->viewport()->height(), 5 * line);
    auto* files = window->findChild<QListWidget*>(QStringLiteral("soubory"));
    EXPECT_GE(files->viewport()->height(), 2 * files->fontMetrics().height());
}

// A window too low for the text tab's controls lets the page scroll instead of piling them up.
TEST_F(Layout, LowWindowScrollsThePageAndKeepsItsControlsApart) {
    resizeClient(window->minimumSize());
    auto* button3 = window->findChild<QWidget*>(QStringLiteral("Button3"));
    auto* options = window->findChild<QWidget*>(QStringLiteral("GroupBox_cfg"));
    EXPECT_LE(options->geometry().bottom(), button3->y());
    EXPECT_LE(button3->geometry().bottom(), window->tabGroup(TForm1::TextTab)->height());
    auto* pages = window->findChild<QScrollArea*>(QStringLiteral("karty_scroll"));
    EXPECT_TRUE(pages->verticalScrollBar()->isVisible());
    resizeClient({765, 600});
    EXPECT_FALSE(pages->verticalScrollBar()->isVisible()) << "the designed size needs no scrolling";
}

TEST_F(Layout, LogShowsFiveLinesOfItsFontAtEverySize) {
    quorvex::ui::TLogView* log = window->logView();
    for (int i = 0; i < 12; ++i) log->appendUnstamped(QStringLiteral("line %1").arg(i));
    for (const QSize size : {window->minimumSize(), QSize(765, 600), QSize(1920, 1080)}) {
        resizeClient(size);
        log->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        // The fifth line lies wholly inside the strip.
        const QTextBlock fifth = log->document()->findBlockByNumber(4);
        const QRect rect = log->cursorRect(QTextCursor(fifth));
        EXPECT_GE(rect.top(), 0);
        EXPECT_LE(rect.bottom(), log->viewport()->height()) << window->width() << "x" << window->height();
        EXPECT_GE(log->viewport()->height(), 5 * log->fontMetrics().height());
        EXPECT_EQ(log->y() + log->height(), window->height());
    }
}

// The name column is as wide as the widest encoding name in the list's font, in both languages
// and at every zoom of the list.
TEST_F(Layout, EncodingNamesFitTheirColumnInEveryFontAndLanguage) {
    using quorvex::ui::TFileListDelegate;
    namespace name = quorvex::encoding::EncodingName;
    quorvex::ui::TFileListPanel* panel = window->fileListPanel();
    panel->clearList();
    for (int step = 0; step < 6; ++step) {
        const QFont font = window->fileList()->font();
        const QFontMetrics metrics(font);
        for (const bool english : {false, true}) {
            const int column = TFileListDelegate::pathColumn(font, english);
            for (const QString& n : {name::Utf8NOrAnsi, name::AnsiOrUtf8N, name::UnicodeBE, name::NotFound}) {
                const QString shown = TFileListDelegate::shownEncodingName(n, english);
                EXPECT_LE(2 + metrics.horizontalAdvance(shown), column - 4)
                    << shown.toStdString() << " at " << font.pixelSize() << " px";
            }
        }
        panel->zoomIn();
    }
}

TEST_F(Layout, ResultsColumnsStartAsDesignedAndCanBeDraggedWider) {
    resizeClient({1000, 700});
    window->showTab(TForm1::ResultsTab);
    QApplication::processEvents();
    QTableWidget* table = window->resultsPanel()->table();
    QHeaderView* header = table->horizontalHeader();
    EXPECT_TRUE(header->isVisibleTo(window.get()));
    const int starts[] = {50, 30, 30, 96};
    for (int c = 1; c < 5; ++c) {
        EXPECT_EQ(header->sectionResizeMode(c), QHeaderView::Interactive) << c;
        EXPECT_EQ(table->columnWidth(c), starts[c - 1]) << c;
    }
    auto total = [table] {
        int sum = 0;
        for (int c = 0; c < 5; ++c) sum += table->columnWidth(c);
        return sum;
    };
    const int before = total();
    const int path = table->columnWidth(0);
    header->resizeSection(1, 140); // what a drag on the header does
    EXPECT_EQ(table->columnWidth(1), 140);
    EXPECT_EQ(table->columnWidth(0), path - 90) << "the path column gives up the room";
    EXPECT_EQ(total(), before);
}
