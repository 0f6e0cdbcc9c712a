/*
 * Pure arithmetic that turns the window's outer size and a few measured heights into pixel
 * positions and sizes for the main window's parts. windowFigures gives the design figures from the
 * outer size. fitVertically and fitBrowser adapt those figures to measured controls, and the tab
 * functions place each tab's contents inside its group. No function keeps state, and all rounding
 * goes through roundedDiv.
 */
#include "ui/window/LayoutRules.h"

#include <algorithm>
#include <cstdlib>

namespace quorvex::ui::layout {

// Works on absolute values and adds half the divisor before truncating, so halves go away from
// zero. Examples: 7/2 gives (14+2)/4 = 4, -7/2 gives -4, and 5/3 gives (10+3)/6 = 2. The
// denominator must not be zero.
int roundedDiv(int numerator, int denominator) {
    const int sign = ((numerator < 0) != (denominator < 0)) ? -1 : 1;
    const int n = std::abs(numerator);
    const int d = std::abs(denominator);
    return sign * ((2 * n + d) / (2 * d));
}

// Example with W = 765, H = 697 and the log visible. The font is 10 points, and the window is not
// low since 697 ≥ 670. The file group is 349 - 132 = 217 and the tab control 349 + 32 = 381. The
// char code list is roundedDiv(106, 15) + 81 = 88, and the results table is roundedDiv(7, 2) + 315
// = 319.
WindowFigures windowFigures(const WindowInput& in) {
    WindowFigures f;
    const int W = in.outerWidth;
    const int H = in.outerHeight;
    f.tabFontPoints = W > 764 ? 10 : 8;
    f.lowWindow = H < kLowWindowHeight;
    f.fileGroupHeight = roundedDiv(H, 2) - 132;
    // A hidden log gives its height to the tab control.
    f.tabControlHeight = roundedDiv(H, 2) + 32 + (in.logVisible ? 0 : in.logHeight);
    // Below 670 pixels the file group gives 50 pixels to the tab control.
    if (f.lowWindow) {
        f.fileGroupHeight -= kLowWindowShift;
        f.tabControlHeight += kLowWindowShift;
        f.listOverlayTop = 40;
    }

    const bool wide = in.fileGroupWidth > kWideFileGroup;
    // When the group is not wide, the browser always ends up 360 wide and the list fgw - 378. With
    // a 700 group that is browser left 333 and list 322. When wide, the browser starts at 625, the
    // list is 614, and the browser takes fgw - 632.
    if (in.browserOpen) {
        // The wide figures let the list reach 3 pixels under the browser: the list ends 4 before it.
        f.browserLeft = wide ? kWideBrowserLeft : kListLeft + (in.fileGroupWidth - 378) + 4;
        f.listWidth = f.browserLeft - 4 - kListLeft;
        f.browserWidth = std::max(0, in.fileGroupWidth - f.browserLeft - kListLeft);
    } else {
        // 7 pixels of margin on each side.
        f.listWidth = in.fileGroupWidth - 14;
    }
    f.optionGroupWidth = wide ? 152 : 128;

    f.charCodeListWidth = roundedDiv(W - 659, 15) + 81;
    f.resultsTableHeight = roundedDiv(H - 690, 2) + 315;
    return f;
}

// Splits the room between the two parts in the design proportion, clamps the group between its
// minimum and room minus the tab control's minimum, and gives the rest to the tab control. The
// upper clamp comes last, so when both minimums do not fit, the tab control's minimum wins.
// Example: room 600, design 217 and 381, minimums 150 and 100. Then 217·600/598 rounds to 218 for
// the group and 382 for the tab control.
VerticalFigures fitVertically(const VerticalInput& in) {
    const int room = std::max(0, in.clientHeight - in.fixedHeight);
    // At least 1, so zero design figures cannot divide by zero.
    const int design = std::max(1, in.designFileGroup + in.designTabControl);
    int group = roundedDiv(std::max(0, in.designFileGroup) * room, design);
    group = std::max(group, in.fileGroupMin);
    group = std::min(group, std::max(0, room - in.tabControlMin));
    return {group, room - group};
}

// Keeps windowFigures' split while the browser has browserMin. Otherwise the list shrinks by the
// shortfall and the browser starts 4 past the list. Example: group 700, browser 360, minimum 400.
// The list goes from 322 to 282, the browser left is 293, and its width is 700 - 293 - 7 = 400.
HorizontalFigures fitBrowser(const WindowFigures& f, int fileGroupWidth, int browserMin) {
    HorizontalFigures h{f.listWidth, f.browserLeft, f.browserWidth};
    if (h.browserWidth >= browserMin) return h;
    const int missing = browserMin - h.browserWidth;
    h.listWidth = std::max(0, h.listWidth - missing);
    h.browserLeft = kListLeft + h.listWidth + 4;
    h.browserWidth = std::max(0, fileGroupWidth - h.browserLeft - kListLeft);
    return h;
}

// Example with a 200-pixel option stack and 90-pixel counters blocks: the options need 18 - 4 +
// 200 + 6 + 45 = 265 and the counters 2·90 + 70 = 250, so 265 is returned.
int textTabMinHeight(int optionStackHeight, int countersBlockHeight) {
    // Option group from kTextTabTop - 4 down to 6 above "Proveď nahrazení", which sits 45 above
    // the group's bottom.
    const int forOptions = kTextTabTop - 4 + optionStackHeight + 6 + 45;
    // The editors share the group's height minus 70, each as tall as one counters block.
    const int forCounters = 2 * countersBlockHeight + 70;
    return std::max(forOptions, forCounters);
}

// Columns are placed from the right: the option group against the margin, the counters kColumnGap
// to its left, and the editors filling the rest. Example with a 600×300 group and a 128-wide
// option group: editors 115 high, memo2 at 135, bottom row at 258. The option group starts at 464,
// the counters at 344, and the editor width is 332.
TextTabFigures textTabFigures(int groupWidth, int groupHeight, int optionGroupWidth) {
    TextTabFigures f;
    f.editorHeight = roundedDiv(groupHeight - 70, 2);
    f.memo1Top = kTextTabTop;
    f.memo2Top = f.memo1Top + f.editorHeight + kEditorGap;
    f.bottomRowTop = f.memo2Top + f.editorHeight + 8;

    f.optionGroupLeft = groupWidth - kTextTabMargin - optionGroupWidth;
    f.button3Left = f.optionGroupLeft; // right-aligned with the option group
    f.button3Top = groupHeight - 45;
    f.optionGroupHeight = std::max(0, f.button3Top - 6 - kTextTabTop);

    f.countersLeft = f.optionGroupLeft - kColumnGap - kCountersWidth;
    // Spans both editors and the gap between them.
    f.countersHeight = 2 * f.editorHeight + kEditorGap;
    f.editorLeft = kTextTabMargin;
    f.editorWidth = std::max(0, f.countersLeft - kColumnGap - f.editorLeft);
    return f;
}

int occurrenceGridWidth(int tabWidth) { return tabWidth - 25; }
int occurrenceGridHeight(int tabHeight) { return tabHeight - 165; }
int fileNameGridHeight(int tabHeight) { return tabHeight - 120; }
// A needed scroll bar takes 9 more pixels.
int fileNameColumnWidth(int gridWidth, bool scrollBarNeeded) {
    return roundedDiv(gridWidth, 2) - (scrollBarNeeded ? 12 : 3);
}
int historyColumnWidth(int groupWidth) { return roundedDiv(groupWidth, 2) - 20; }
// Grows one pixel per five of group width past 600: 85 at 600, 105 at 700.
int historySearchWidth(int groupWidth) { return roundedDiv(groupWidth - 600, 5) + 85; }

// The row stays above the bottom margin but never rises above kHistoryTop. Example with a 300-high
// group: row at 267, room 241, grid 145 high, views at 167 and 96 high.
HistoryFigures historyFigures(int groupHeight) {
    HistoryFigures f;
    f.rowTop = std::max(kHistoryTop, groupHeight - kHistoryMargin - kHistoryRowHeight);
    // The grid takes three fifths of what the row leaves, the views the rest.
    const int room = std::max(0, f.rowTop - kHistoryGap - kHistoryTop - kHistoryGap);
    f.gridTop = kHistoryTop;
    f.gridHeight = roundedDiv(room * 3, 5);
    f.viewTop = f.gridTop + f.gridHeight + kHistoryGap;
    f.viewHeight = room - f.gridHeight;
    return f;
}
int characterLineMinWidth(int scrollBoxWidth) { return scrollBoxWidth - 16; }

} // namespace quorvex::ui::layout
