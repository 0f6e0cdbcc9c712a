// Placement of the main window's controls; the figures themselves come from LayoutRules.
#include "ui/window/MainWindow.h"

#include "ui/filelist/FileListPanel.h"
#include "ui/widgets/HoverLabel.h"
#include "ui/window/LayoutRules.h"
#include "ui/log/LogView.h"
#include "ui/queue/QueuePanel.h"
#include "ui/window/MemoEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabBar>
#include <QTableView>
#include <algorithm>

namespace quorvex::ui {

namespace {

constexpr int kTitleHeight = 16;  // height of the clickable labels in the file group's caption row
constexpr int kStripHeight = 14;  // progress bar between the tabs and the log
constexpr int kRowHeight = 18;    // one check box of the option group, at least
constexpr int kListTop = 18;      // the working list below the file group's caption
// Top of the browser panel inside the file group. It sits four pixels above kListTop, and both
// fileGroupMinHeight and layoutWindow measure the browser from here.
constexpr int kBrowserTop = 14;
constexpr int kListButtonsRow = 28; // the buttons under the list
// The list never shrinks below this many lines. For example, five 16-pixel lines plus a 1-pixel
// frame on each side give 82, and with the caption and button rows the file group needs 18 + 82 +
// 28 = 128.
constexpr int kListMinLines = 5;
// One counters block beside an editor: sizes, line break, "vlep"/"vymaž", then below the
// first one the special-definition panel and the copy/swap row.
constexpr int kCountersBlockHeight = 126;

// Clamps negative widths and heights to zero, so a window smaller than the figures assume
// collapses a control to nothing instead of handing setGeometry a negative size. Left and top pass
// through unchanged.
void placeBelow(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

} // namespace

// The client size plus the frame figures from LayoutRules. The layout rules count with this outer
// size whatever the real frame is, and resizeOuter is its inverse.
QSize TForm1::outerSize() const { return {width() + layout::kFrameWidth, height() + layout::kFrameHeight}; }

// Subtracts the frame figures, keeping at least 1 x 1, then lays out directly. A hidden widget
// gets its resize event only when shown, so resizeEvent alone would not place the controls here.
void TForm1::resizeOuter(int width, int height) {
    resize(std::max(1, width - layout::kFrameWidth), std::max(1, height - layout::kFrameHeight));
    layoutWindow();
}

void TForm1::startLayout() {
    // Set before the resizes below, because layoutWindow returns at once while it is false.
    m_layoutStarted = true;
    // Below this even a scrolled page and a five-line list no longer leave a usable window.
    setMinimumSize(layout::kSmallestOuterWidth - layout::kFrameWidth, layout::kSmallestOuterHeight - layout::kFrameHeight);
    const QSize outer = outerSize();
    // Only grows the window, never shrinks it. If the minimum outer figures are 640 and 697, an
    // outer 800 x 600 becomes 800 x 697.
    resizeOuter(std::max(outer.width(), layout::kMinOuterWidth), std::max(outer.height(), layout::kMinOuterHeight));
}

void TForm1::resizeEvent(QResizeEvent* event) {
    // Every resize re-runs the whole layout; before startLayout the call returns at once.
    QMainWindow::resizeEvent(event);
    layoutWindow();
}

void TForm1::showEvent(QShowEvent* event) {
    // Showing gives the window a screen and a frame, which the work-area check in layoutWindow
    // needs.
    QMainWindow::showEvent(event);
    layoutWindow();
}

int TForm1::fileGroupMinHeight(const QWidget* browser) const {
    // Falls back to 16-pixel lines while the file list panel does not exist yet.
    const int lineHeight = m_fileListPanel ? m_fileListPanel->lineHeight() : 16;
    const int listMin = kListMinLines * lineHeight + 2 * m_soub->frameWidth();
    int needed = kListTop + listMin + kListButtonsRow;
    // The browser ends with the list (its buttons must not reach the list's button row).
    if (browser != nullptr && !browser->isHidden())
        needed = std::max(needed, kBrowserTop + browser->minimumSizeHint().height() + kListButtonsRow);
    return needed;
}

int TForm1::textTabMinHeight() const {
    // Adds up the option group's column in the same steps applyTextTabLayout places it: caption
    // 18, eight check-box rows, a 4 gap, two combos with 3 below each, then 2 + 24 for the save
    // button and 4 below. With 18-pixel rows and 22-pixel combos that is 18 + 144 + 4 + 50 + 2 +
    // 24 + 4 = 246. Both places must change together.
    int stack = 18 + 8 * optionRowHeight() + 4 + 2 * (comboHeight() + 3) + 2 + 24 + 4;
    return layout::textTabMinHeight(stack, kCountersBlockHeight);
}

// Every check box row uses the first box's size hint, and is never lower than kRowHeight.
int TForm1::optionRowHeight() const { return std::max(kRowHeight, m_jen1->sizeHint().height()); }
// Both encoding combos use this height, taken from the output combo's hint and at least 22.
int TForm1::comboHeight() const { return std::max(22, m_kodovani->sizeHint().height()); }

void TForm1::layoutWindow() {
    // Skipped before startLayout and while a layout is running; the geometry changes below can
    // raise resizeEvent, which would otherwise recurse into this method.
    if (!m_layoutStarted || m_inLayout) return;
    // Clears m_inLayout on every way out of the method.
    QScopedValueRollback<bool> guard(m_inLayout, true);

    // The window is never taller than the screen's work area. Only a shown window has a place on
    // a screen (and a known frame).
    if (isVisible()) {
        if (const QScreen* s = screen()) {
            // The frame height is the difference between the frame geometry and the client height.
            // With a 60-pixel frame and a 1040-pixel work area, the client is cut to 980.
            const int frame = frameGeometry().height() - height();
            const int available = s->availableGeometry().height();
            if (height() + frame > available) resize(width(), std::max(1, available - frame));
        }
    }

    const int cw = width();
    const int ch = height();
    // The central widget covers the whole client area, so all positions below are client
    // coordinates.
    centralWidget()->setGeometry(0, 0, cw, ch);

    // Looked up by object name, so it may be missing; every later use checks for null.
    QWidget* browser = m_fileGroup->findChild<QWidget*>(QStringLiteral("Panel2"));
    const int logHeight = m_log->height();
    layout::WindowInput in;
    in.outerWidth = outerSize().width();
    in.outerHeight = outerSize().height();
    in.fileGroupWidth = cw - 8;
    in.logHeight = logHeight;
    in.logVisible = true; // the hidden log's height goes to the tabs below
    in.browserOpen = browser != nullptr && !browser->isHidden();
    const layout::WindowFigures f = layout::windowFigures(in);

    QFont tabFont = m_tabBar->font();
    // Sets the font only when the point size differs, so an unchanged size sends no font change on
    // each layout.
    if (tabFont.pointSize() != f.tabFontPoints) {
        tabFont.setPointSize(f.tabFontPoints);
        m_tabBar->setFont(tabFont);
    }

    // The strip is as tall as the higher of the progress bar plus two and the logovat check box.
    const int logovatHeight = std::max(kStripHeight + 2, m_logovat->sizeHint().height());
    const int barHeight = m_tabBar->sizeHint().height();
    layout::VerticalInput v;
    v.clientHeight = ch;
    v.designFileGroup = f.fileGroupHeight;
    v.designTabControl = f.tabControlHeight;
    // The rows that never stretch: the 2-pixel gaps above the file group and above the tabs, 1
    // pixel below the tabs, the strip and the log.
    v.fixedHeight = 2 + 2 + 1 + logovatHeight + logHeight;
    v.fileGroupMin = fileGroupMinHeight(browser);
    // The tab control keeps at least its bar plus 40 pixels of page.
    v.tabControlMin = barHeight + 40;
    layout::VerticalFigures heights = layout::fitVertically(v);
    // A hidden log still counts in fixedHeight; its height goes to the tab control so no gap is
    // left at the bottom.
    if (m_log->isHidden()) heights.tabControlHeight += logHeight;
    const int groupHeight = heights.fileGroupHeight;

    // File group.
    const int groupTop = 2;
    placeBelow(m_fileGroup, 4, groupTop, in.fileGroupWidth, groupHeight);
    const int browserMin = browser != nullptr ? browser->minimumSizeHint().width() : 0;
    // An open browser claims its minimum width; a closed one claims 0, so the list may take the
    // whole width.
    const layout::HorizontalFigures h = layout::fitBrowser(f, in.fileGroupWidth, in.browserOpen ? browserMin : 0);
    // The list fills the group between the caption and the button row: a 200-pixel group leaves
    // 200 - 18 - 28 = 154.
    const int listHeight = groupHeight - kListTop - kListButtonsRow;
    placeBelow(m_soub, layout::kListLeft, kListTop, h.listWidth, listHeight);
    // Must follow the list's placement, since the counter reads the list's geometry.
    placeCounter();
    // The browser starts at kBrowserTop and ends on the list's bottom edge.
    if (browser != nullptr) placeBelow(browser, h.browserLeft, kBrowserTop, h.browserWidth, kListTop + listHeight - kBrowserTop);
    if (f.lowWindow) {
        for (const char* name : {"Panel6", "Panel_loader"}) {
            if (auto* overlay = m_fileGroup->findChild<QWidget*>(QLatin1String(name))) {
                // In a low window the overlays named Panel6 and Panel_loader move to the figures'
                // overlay top.
                overlay->move(overlay->x(), f.listOverlayTop);
                // ... and ends with the list.
                const int room = m_soub->geometry().bottom() - f.listOverlayTop - 1;
                // Shrinks the overlay so it stops short of the list's bottom edge, keeping at
                // least 1 pixel.
                if (overlay->height() > room) overlay->resize(overlay->width(), std::max(1, room));
            }
        }
    }
    // Placed after the group and raised above their siblings, so the group does not cover them.
    placeTopLabels(cw);

    // Tab control: the tab bar on top, the pages below it. A window too low for the page's
    // controls scrolls the page rather than pile them up.
    const int tabsTop = groupTop + groupHeight + 2;
    placeBelow(m_karty, 4, tabsTop, cw - 8, heights.tabControlHeight);
    placeBelow(m_tabBar, 0, 0, m_karty->width(), barHeight);
    const int areaHeight = std::max(0, heights.tabControlHeight - barHeight);
    placeBelow(m_tabScroll, 0, barHeight, m_karty->width(), areaHeight);
    // The page is the larger of the visible area and the text tab's minimum plus 4. If the area is
    // 300 and the need is 350, the page is 350 high and narrowed by the scroll bar's width so
    // nothing lies under the bar.
    const int pageNeed = textTabMinHeight() + 4;
    const bool scrolls = pageNeed > areaHeight;
    const int pageWidth = m_karty->width() - (scrolls ? m_tabScroll->verticalScrollBar()->sizeHint().width() : 0);
    const int pageHeight = std::max(areaHeight, pageNeed);
    m_tabPages->resize(pageWidth, pageHeight);
    for (int i = 0; i < TabCount; ++i) {
        QWidget* panel = tabPanel(i);
        placeBelow(panel, 0, 0, pageWidth, pageHeight);
        // A group that differs from its panel is inset 2 pixels on every side.
        if (QWidget* group = tabGroup(i); group != panel) placeBelow(group, 2, 2, panel->width() - 4, panel->height() - 4);
    }
    // Run after the panels have their sizes, because both methods read the panel and group sizes.
    applyTextTabLayout();
    applyOtherTabsLayout();

    // Progress strip and log. The progress bar and its text end before "logovat".
    const int stripTop = tabsTop + heights.tabControlHeight + 1;
    const int logovatWidth = m_logovat->sizeHint().width();
    // logovat sits 6 pixels from the right edge, as wide as its hint.
    placeBelow(m_logovat, cw - 6 - logovatWidth, stripTop, logovatWidth, logovatHeight);
    // Centres the bar vertically in the strip.
    const int barTop = stripTop + (logovatHeight - kStripHeight) / 2;
    // The bar's right edge ends 6 pixels before logovat.
    placeBelow(m_progress, 4, barTop, m_logovat->x() - 6 - 4, kStripHeight);
    // The found-text label lies over the bar, inset 6 pixels on the left and on the right.
    placeBelow(m_nalez, 10, barTop, m_progress->width() - 12, kStripHeight);
    // The log always takes the bottom of the client area, whatever the height figures say.
    placeBelow(m_log, 0, ch - logHeight, cw, logHeight);
}

// The counter below the list is as wide as its text (at least 64), the width the buttons
// beside it leave for it.
void TForm1::placeCounter() {
    const int width = std::max(64, m_pocet->sizeHint().width());
    // Sits 4 pixels below the list's bottom row.
    placeBelow(m_pocet, layout::kListLeft, m_soub->geometry().bottom() + 1 + 4, width, 22);
}

void TForm1::placeTopLabels(int clientWidth) {
    const int updateWidth = m_checknewver->sizeHint().width();
    // The update label is right-aligned 8 pixels from the client edge.
    placeBelow(m_checknewver, clientWidth - 8 - updateWidth, 1, updateWidth, kTitleHeight);
    const int languageWidth = std::max(24, m_langTo->sizeHint().width() + 8);
    // The language label starts 35 pixels left of the update label, so a label wider than 35 runs
    // under it. Raising it last keeps it on top.
    placeBelow(m_langTo, m_checknewver->x() - 35, 1, languageWidth, kTitleHeight);
    m_checknewver->raise();
    m_langTo->raise();
}

void TForm1::applyTextTabLayout() {
    QWidget* group = tabGroup(TextTab);
    const QSize outer = outerSize();
    // A file group wider than kWideFileGroup gives the option group 152 pixels instead of 128.
    const bool wide = m_fileGroup->width() > layout::kWideFileGroup;
    const int optionWidth = wide ? 152 : 128;
    const layout::TextTabFigures t = layout::textTabFigures(group->width(), group->height(), optionWidth);

    placeBelow(m_memo1, t.editorLeft, t.memo1Top, t.editorWidth, t.editorHeight);
    placeBelow(m_memo2, t.editorLeft, t.memo2Top, t.editorWidth, t.editorHeight);

    // Counters: one block beside each editor.
    const int cw = layout::kCountersWidth;
    placeBelow(m_counters, t.countersLeft, t.memo1Top, cw, t.countersHeight);
    // Places one counters block from its top: the size line, the line count 15 below, then the
    // word and break labels at 30, and the two buttons at 48. linesRoom shortens the line count to
    // leave space beside it.
    auto block = [cw](int top, QLabel* size, QLabel* lines, QLabel* word, QLabel* breakLine, QPushButton* paste,
                      QPushButton* clear, int linesRoom) {
        placeBelow(size, 4, top, cw - 8, 15);
        placeBelow(lines, 4, top + 15, cw - 8 - linesRoom, 15);
        const int wordWidth = word->sizeHint().width();
        placeBelow(word, 4, top + 30, wordWidth, 15);
        placeBelow(breakLine, 4 + wordWidth + 4, top + 30, breakLine->sizeHint().width(), 15);
        // Two buttons split the width with 4-pixel margins: a 100-pixel block gives 44 each, at 4
        // and 52.
        const int half = (cw - 12) / 2;
        placeBelow(paste, 4, top + 48, half, 20);
        placeBelow(clear, 8 + half, top + 48, half, 20);
    };
    block(0, m_velikost1, m_radek1, m_breakWord1, m_breakline1, m_vlep1, m_vymaz1, 0);
    placeBelow(m_panelSd, 2, 72, cw - 4, 26);
    placeBelow(m_btnSd, 2, 2, cw - 8, 22);
    // Relative to the counters frame, which starts at memo1Top.
    const int secondTop = t.memo2Top - t.memo1Top;
    // The warning of the replace editor sits at the end of its line count.
    block(secondTop, m_velikost2, m_radek2, m_breakWord2, m_breakline2, m_vlep2, m_vymaz2, 20);
    // Takes the 20 pixels the second block's line count left free.
    m_memo2Warning->move(cw - 20, secondTop + 15);

    // Copy down, swap, copy up: a row at the foot of the find editor's block, below the
    // special-definition panel.
    int x = (cw - 3 * 34 + 4) / 2;
    // Never higher than just below the special-definition panel (72 + 26 + 4), otherwise 24 above
    // the editor's foot.
    const int buttonsTop = std::max(72 + 26 + 4, t.editorHeight - 24);
    // Three 30-pixel buttons at 34-pixel steps span 98 pixels, which the start x centres.
    for (QPushButton* b : {m_bitBtn1, m_prohod, m_bitBtn2}) {
        placeBelow(b, x, buttonsTop, 30, 22);
        x += 34;
    }

    // Aligned to the find editor's right edge and as tall as it, so the char-code list covers that
    // part of the editor.
    const int asciiWidth = layout::windowFigures({outer.width(), outer.height(), 0, 0, true, false}).charCodeListWidth;
    placeBelow(m_ascii, t.editorLeft + t.editorWidth - asciiWidth, t.memo1Top, asciiWidth, t.editorHeight);

    placeBelow(m_dofronty, t.editorLeft, t.bottomRowTop, 130, 24);
    placeBelow(m_lineEnds, t.editorLeft + 138, t.bottomRowTop - 2, 222, group->height() - t.bottomRowTop);
    placeBelow(m_to1line, 8, 18, 18, 18);
    placeBelow(m_typ, 28, 16, 150, 22);
    placeBelow(m_button16, 184, 16, 30, 22);

    // Option group.
    placeBelow(m_cfg, t.optionGroupLeft, layout::kTextTabTop - 4, optionWidth, t.optionGroupHeight + 4);
    const int inner = optionWidth - 12;
    const int rowHeight = optionRowHeight();
    int y = 18;
    for (QCheckBox* box : {m_jen1, m_velikost, m_jenukaz, m_zalohovat, m_ptejse, m_zachovat, m_docxextra, m_docextra}) {
        int boxWidth = inner;
        // Leaves room for the 26-pixel backup option button beside the box.
        if (box == m_zalohovat) boxWidth -= 28;
        if (box == m_docextra) boxWidth -= 20;
        placeBelow(box, 6, y, boxWidth, rowHeight);
        if (box == m_zalohovat) placeBelow(m_backupOption, optionWidth - 6 - 26, y, 26, rowHeight);
        // The 16-pixel warning icon is centred in the last row, at the right edge.
        if (box == m_docextra) m_noOfficeWarning->move(optionWidth - 6 - 16, y + (rowHeight - 16) / 2);
        y += rowHeight;
    }
    y += 4;
    for (QComboBox* combo : {m_kodovaniIn, m_kodovani}) {
        // Each combo is as wide as the group minus 3 on each side.
        placeBelow(combo, 3, y, optionWidth - 6, comboHeight());
        y += comboHeight() + 3;
    }
    placeBelow(m_saveSettings, 6, y + 2, inner, 24);

    placeBelow(m_button3, t.button3Left, t.button3Top, optionWidth, layout::kButton3Height);
}

void TForm1::applyOtherTabsLayout() {
    // The tools of the other tabs bring their controls later; the rules apply to those that exist.
    const QSize outer = outerSize();
    const layout::WindowFigures f = layout::windowFigures({outer.width(), outer.height(), 0, 0, true, false});

    // The queue panel places its own controls.
    if (m_queuePanel) m_queuePanel->placeControls();

    QWidget* results = tabPanel(ResultsTab);
    // The results table leaves 164 pixels of the panel's width free.
    if (auto* table = results->findChild<QTableView*>(QStringLiteral("sg_vysledky")))
        table->resize(std::max(0, results->width() - 164), f.resultsTableHeight);

    QWidget* occurrences = tabPanel(OccurrenceTab);
    if (auto* grid = occurrences->findChild<QTableView*>(QStringLiteral("sonda_vysledky")))
        grid->resize(layout::occurrenceGridWidth(occurrences->width()), layout::occurrenceGridHeight(occurrences->height()));

    QWidget* names = tabPanel(FileNameTab);
    if (auto* grid = names->findChild<QTableView*>(QStringLiteral("nazvy_souboru_sg"))) {
        grid->resize(grid->width(), layout::fileNameGridHeight(names->height()));
        const int rows = grid->model() ? grid->model()->rowCount() : 0;
        // Estimates the scroll bar from rows times the default row height: 30 rows of 20 pixels in
        // a 500-pixel grid scroll, so the column widths leave room for the bar.
        const bool scrolls = rows * grid->verticalHeader()->defaultSectionSize() > grid->height();
        const int column = layout::fileNameColumnWidth(grid->width(), scrolls);
        grid->setColumnWidth(0, column);
        grid->setColumnWidth(1, column);
    }

    QWidget* history = tabGroup(HistoryTab);
    if (auto* grid = history->findChild<QTableView*>(QStringLiteral("historie_sg"))) {
        const int column = layout::historyColumnWidth(history->width());
        const layout::HistoryFigures hf = layout::historyFigures(history->height());
        const int left = layout::kHistoryMargin;
        grid->setColumnWidth(0, column);
        grid->setColumnWidth(1, column);
        // The grid is two columns wide plus its frame and scroll bar, so both columns stay
        // visible.
        const int chrome = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
        placeBelow(grid, left, hf.gridTop, 2 * column + chrome, hf.gridHeight);
        // Each view lies under its column.
        int viewLeft = left + grid->frameWidth();
        for (const char* view : {"historie_memo1", "historie_memo2"}) {
            if (auto* w = history->findChild<QWidget*>(QLatin1String(view))) placeBelow(w, viewLeft, hf.viewTop, column, hf.viewHeight);
            viewLeft += column;
        }
        // Without a search field the find button starts at the left margin.
        int searchRight = left;
        if (auto* search = history->findChild<QWidget*>(QStringLiteral("history_search_text"))) {
            placeBelow(search, left, hf.rowTop, layout::historySearchWidth(history->width()), layout::kHistoryRowHeight);
            searchRight = search->geometry().right() + 1;
        }
        if (auto* find = history->findChild<QWidget*>(QStringLiteral("history_search_btn")))
            placeBelow(find, searchRight + 2, hf.rowTop, layout::kHistoryRowHeight + 4, layout::kHistoryRowHeight);
        int buttonLeft = history->width() - layout::kHistoryMargin;
        // Placed from the right edge leftwards, so Button14 is rightmost with Button22 to its
        // left, a gap apart.
        for (const char* button : {"Button14", "Button22"}) {
            if (auto* w = history->findChild<QWidget*>(QLatin1String(button))) {
                buttonLeft -= layout::kHistoryButtonWidth;
                placeBelow(w, buttonLeft, hf.rowTop, layout::kHistoryButtonWidth, layout::kHistoryRowHeight);
                buttonLeft -= layout::kHistoryGap;
            }
        }
    }

    for (const char* line : {"menicznaku_edit1", "menicznaku_edit2"}) {
        auto* edit = tabPanel(CharacterTab)->findChild<QWidget*>(QLatin1String(line));
        if (edit == nullptr) continue;
        // The minimum width follows the nearest enclosing scroll area; an edit with none is left
        // as it is.
        for (QWidget* p = edit->parentWidget(); p != nullptr; p = p->parentWidget()) {
            if (auto* box = qobject_cast<QScrollArea*>(p)) {
                edit->setMinimumWidth(layout::characterLineMinWidth(box->width()));
                break;
            }
        }
    }
}

} // namespace quorvex::ui
