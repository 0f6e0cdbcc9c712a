/*
 * Connects the engine's restore to the main window: each host call goes straight to the log, the
 * window's progress bar, the message box, the question dialog or the restore button. The only
 * state kept is the divisor that showProgress picks and setProgress reuses, so positions are
 * scaled the same way as the maximum.
 */
#include "ui/window/WindowRestoreHost.h"

#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MyDialog.h"

#include <QCoreApplication>
#include <QPushButton>

#include <limits>

namespace quorvex::ui {

WindowRestoreHost::WindowRestoreHost(TForm1& window, QPushButton* restoreButton)
    : m_window(window), m_restoreButton(restoreButton) {}

bool WindowRestoreHost::english() const { return englishActive(); }

void WindowRestoreHost::log(const LocalText& text, bool newLine) { zapis_log_locale(text, newLine); }

void WindowRestoreHost::showProgress(qint64 maximum) {
    constexpr qint64 limit = std::numeric_limits<int>::max();
    // Example: a maximum of 5,000,000,000 gives 5,000,000,000 / 2,147,483,647 + 1 = 3, so the bar
    // runs to 1,666,666,666. Up to the int limit the divisor is 1.
    m_divisor = maximum > limit ? maximum / limit + 1 : 1;
    m_window.startProgress(int(maximum / m_divisor), false);
}

void WindowRestoreHost::setProgress(qint64 position) { m_window.stepProgress(int(position / m_divisor)); }

void WindowRestoreHost::hideProgress() { m_window.finishProgress(); }

void WindowRestoreHost::processEvents() { QCoreApplication::processEvents(); }

void WindowRestoreHost::message(const LocalText& text) { showMsgLocale(text); }

void WindowRestoreHost::disableRestoreButton() {
    if (m_restoreButton) m_restoreButton->setEnabled(false);
}

int WindowRestoreHost::ask(const Question& question) {
    return MyDialog(question.caption, question.text, question.height, question.buttons, question.kind,
                    question.standardButtons, &m_window);
}

} // namespace quorvex::ui
