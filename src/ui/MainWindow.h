#pragma once

#include <QMainWindow>

namespace quorvex::ui {

// The version label the program shows in its caption, sends to the update check and writes
// into the files it creates.
inline constexpr const char* kVersionLabel = "5.3 64bit";

// The main window. It grows control by control as the window's features are built.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
};

} // namespace quorvex::ui
