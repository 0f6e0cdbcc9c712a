#pragma once

#include <QColor>
#include <QFont>

class QApplication;

namespace quorvex::ui {

// Colours the program sets itself on top of the dark style.
inline const QColor kEditorBackground{0x42, 0x42, 0x42};
inline const QColor kBufferBackground{0x3A, 0x3A, 0x3A};
inline const QColor kEditorText{255, 255, 0};
inline const QColor kHoverText{255, 255, 0};
inline const QColor kLabelText{255, 255, 255};
// Character counter from 2048 characters on.
inline const QColor kCounterLimitText{255, 64, 64};

// The Fusion style with a dark palette, for the whole application.
void applyDarkStyle(QApplication& app);

// The window's fonts: the names the windows were designed with first, then what this system
// surely has in a similar width.
QFont interfaceFont(int pixelSize = 11);
QFont monospaceFont(int pixelSize = 13);

} // namespace quorvex::ui
