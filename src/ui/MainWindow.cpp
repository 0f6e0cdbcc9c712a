/*
 * Sets the main window's object name, a caption carrying the version label, and its starting size.
 */
#include "ui/MainWindow.h"

namespace quorvex::ui {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvex ") + QLatin1String(kVersionLabel));
    resize(765, 600);
}

} // namespace quorvex::ui
