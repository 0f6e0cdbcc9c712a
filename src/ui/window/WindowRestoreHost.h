#pragma once

#include "engine/Restore.h"

class QPushButton;

namespace quorvex::ui {

class TForm1;

// The restore from the common backup file as the main window shows it: the log, the window's
// progress bar, the message box, the question dialog and the restore button.
class WindowRestoreHost : public engine::RestoreHost {
public:
    WindowRestoreHost(TForm1& window, QPushButton* restoreButton);

    bool english() const override;
    void log(const LocalText& text, bool newLine) override;
    void showProgress(qint64 maximum) override;
    void setProgress(qint64 position) override;
    void hideProgress() override;
    void processEvents() override;
    void message(const LocalText& text) override;
    void disableRestoreButton() override;
    int ask(const Question& question) override;

private:
    TForm1& m_window;
    QPushButton* m_restoreButton;
    // The progress bar counts in int; a backup larger than that is shown in coarser steps.
    qint64 m_divisor = 1;
};

} // namespace quorvex::ui
