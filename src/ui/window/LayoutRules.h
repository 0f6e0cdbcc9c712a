#pragma once

namespace quorvex::ui::layout {

// The layout figures count the window's outer size (frame included). Qt hands us the client
// area, whose frame differs between window managers (and is absent under offscreen or a bare X
// server), so we add the frame of the desktop the figures were made on. The content then fits
// the client area in the same way everywhere.
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 39;

// The first layout makes the window at least this large (outer size).
inline constexpr int kMinOuterWidth = 640;
inline constexpr int kMinOuterHeight = 697;

// The user can make the window no smaller than this (outer size): the text tab then scrolls,
// the list still shows five lines.
inline constexpr int kSmallestOuterWidth = 640;
inline constexpr int kSmallestOuterHeight = 520;

inline constexpr int kLowWindowHeight = 670;
inline constexpr int kWideFileGroup = 998;
inline constexpr int kLowWindowShift = 50;
inline constexpr int kWideBrowserLeft = 625;

// Division rounded to the nearest whole pixel, halves away from zero.
int roundedDiv(int numerator, int denominator);

struct WindowInput {
    int outerWidth = 0;   // W
    int outerHeight = 0;  // H
    int fileGroupWidth = 0;
    int logHeight = 0;
    bool logVisible = true;
    bool browserOpen = false;
};

struct WindowFigures {
    int tabFontPoints = 0;
    bool lowWindow = false;
    int fileGroupHeight = 0;
    int tabControlHeight = 0;
    // Top of the picture panel and of the busy indicator over the empty list; 0 = their own place.
    int listOverlayTop = 0;
    int listWidth = 0;
    int browserLeft = 0; // inside the file group
    int browserWidth = 0;
    int optionGroupWidth = 0;
    int charCodeListWidth = 0;
    int resultsTableHeight = 0;
};

// Left edge of the working list inside the file group; the list keeps the same margin right.
inline constexpr int kListLeft = 7;

WindowFigures windowFigures(const WindowInput& in);

// The figures above were drawn for another toolkit's fonts. Our controls are measured, and the
// file group and the tab control share what the client area leaves after the fixed strips in
// the proportion the figures give them, with the room the file group needs to stay usable.
struct VerticalInput {
    int clientHeight = 0;
    int designFileGroup = 0;   // from windowFigures, log counted as visible
    int designTabControl = 0;
    int fixedHeight = 0;       // margins, the progress strip and the log
    int fileGroupMin = 0;      // caption, a few lines of the list (or the browser) and the buttons
    int tabControlMin = 0;     // the tab bar and a little of the page; the page scrolls below its need
};
struct VerticalFigures {
    int fileGroupHeight = 0;
    int tabControlHeight = 0;
};
VerticalFigures fitVertically(const VerticalInput& in);

// The folder browser never gets less than `browserMin`; the list gives up the difference.
struct HorizontalFigures {
    int listWidth = 0;
    int browserLeft = 0;
    int browserWidth = 0;
};
HorizontalFigures fitBrowser(const WindowFigures& f, int fileGroupWidth, int browserMin);

// The text tab inside its group box " Text, který se má změnit ".
struct TextTabFigures {
    int editorLeft = 0;
    int editorWidth = 0;
    int editorHeight = 0;
    int memo1Top = 0;
    int memo2Top = 0;
    int countersLeft = 0;
    int countersHeight = 0;
    int optionGroupLeft = 0;
    int optionGroupHeight = 0;
    int button3Left = 0;
    int button3Top = 0;
    int bottomRowTop = 0; // "přidej do fronty" and the line-end group
};

inline constexpr int kTextTabTop = 18;       // below the group caption
inline constexpr int kTextTabMargin = 8;     // left and right inside the group
inline constexpr int kCountersWidth = 116;
inline constexpr int kColumnGap = 4;
inline constexpr int kEditorGap = 2;
inline constexpr int kButton3Height = 30;

TextTabFigures textTabFigures(int groupWidth, int groupHeight, int optionGroupWidth);

// The lowest group height at which nothing of the text tab covers anything else: the option
// group's stack above "Proveď nahrazení", and editors tall enough for the counters beside them.
int textTabMinHeight(int optionStackHeight, int countersBlockHeight);

// Grids of the other tabs.
int occurrenceGridWidth(int tabWidth);
int occurrenceGridHeight(int tabHeight);
int fileNameGridHeight(int tabHeight);
int fileNameColumnWidth(int gridWidth, bool scrollBarNeeded);
int historyColumnWidth(int groupWidth);
int historySearchWidth(int groupWidth);

// The History tab inside its group box: the grid on top, the two views under it, and a row at
// the bottom with the search field and its button on the left, "vyjmi" and "Použít" on the right.
struct HistoryFigures {
    int gridTop = 0;
    int gridHeight = 0;
    int viewTop = 0;
    int viewHeight = 0;
    int rowTop = 0;
};
inline constexpr int kHistoryMargin = 8;
inline constexpr int kHistoryTop = 18;
inline constexpr int kHistoryRowHeight = 25;
inline constexpr int kHistoryGap = 4;
inline constexpr int kHistoryButtonWidth = 90;
HistoryFigures historyFigures(int groupHeight);
int characterLineMinWidth(int scrollBoxWidth);

} // namespace quorvex::ui::layout
