/*
 * Carries a replacement run's calls from its worker thread to the window thread. Reports go
 * through post: on the window thread they run at once, after whatever is already queued. From
 * another thread they are appended to m_pending under m_pendingMutex, and a drain is posted only
 * when the list was empty; drain then swaps out the list and runs it in order. Calls that need a
 * reply go through answer, which blocks the worker until the window has run them. m_detached, set
 * by detach, keeps queued and later calls from reaching the window.
 */
#include "ui/window/GuiRunHost.h"

#include "ui/widgets/PostToWindow.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace quorvex::ui {

TGuiRunHost::TGuiRunHost(Window window, QObject* parent) : QObject(parent), m_window(std::move(window)) {}

// Only the call that finds the list empty posts a drain. If three reports are queued before the
// window's next turn, one event carries all three, because that drain swaps out the whole list.
void TGuiRunHost::post(std::function<void()> call) {
    if (QThread::currentThread() == thread()) {
        drain(); // whatever the run reported before comes first
        if (!m_detached) call();
        return;
    }
    bool first = false;
    {
        QMutexLocker lock(&m_pendingMutex);
        first = m_pending.empty();
        m_pending.push_back(std::move(call));
    }
    if (first)
        postToWindow(this, &m_detached, [this] { drain(); });
}

// Swapping under the lock leaves m_pending empty, so the next report from the worker schedules a
// new drain. The calls run outside the lock, so the worker can keep queueing while they run.
void TGuiRunHost::drain() {
    std::vector<std::function<void()>> calls;
    {
        QMutexLocker lock(&m_pendingMutex);
        calls.swap(m_pending);
    }
    for (const std::function<void()>& call : calls) {
        // A call in the batch may detach the host; the rest of the batch is then dropped.
        if (m_detached)
            return;
        call();
    }
}

// From the worker, BlockingQueuedConnection holds the calling thread until the window has run
// guarded, which is why result and call can be captured by reference. On the window thread the
// call runs directly, since a blocking queued call to its own thread would deadlock. Once
// detached, the default-constructed R is returned, 0 for int.
template <typename R>
R TGuiRunHost::answer(const std::function<R()>& call) {
    R result{};
    auto guarded = [this, &result, &call] {
        if (!m_detached) result = call();
    };
    if (QThread::currentThread() == thread())
        guarded();
    else
        QMetaObject::invokeMethod(this, guarded, Qt::BlockingQueuedConnection);
    return result;
}

void TGuiRunHost::detach() { m_detached = true; }

void TGuiRunHost::log(const LocalText& text, bool newLine) {
    if (m_window.log) post([this, text, newLine] { m_window.log(text, newLine); });
}

void TGuiRunHost::progress(int filesDone, const QString& foundInText) {
    if (m_window.progress) post([this, filesDone, foundInText] { showProgress(filesDone, foundInText); });
}

// Stores the newest step, then shows it at once if no step was shown yet or 40 ms have passed.
// Otherwise one single-shot timer covers the rest of the interval: 15 ms after the last show it
// fires 25 ms later and shows whatever step is newest then. Steps arriving meanwhile only
// overwrite the stored values.
void TGuiRunHost::showProgress(int filesDone, const QString& foundInText) {
    constexpr qint64 kEveryMs = 40;
    m_progressFiles = filesDone;
    m_progressText = foundInText;
    m_progressWaiting = true;
    if (!m_progressShown.isValid() || m_progressShown.elapsed() >= kEveryMs) {
        applyProgress();
    } else if (!m_progressTimer) {
        // Keeps a second timer from being armed while one is pending.
        m_progressTimer = true;
        QTimer::singleShot(kEveryMs - m_progressShown.elapsed(), this, [this] {
            m_progressTimer = false;
            if (!m_detached) applyProgress();
        });
    }
}

void TGuiRunHost::applyProgress() {
    // Nothing to show when a timer fires after runEnded has already applied the step, or when the
    // step was already shown.
    if (!m_progressWaiting) return;
    m_progressWaiting = false;
    m_progressShown.start();
    m_window.progress(m_progressFiles, m_progressText);
}

void TGuiRunHost::resultRow(int row, const engine::ResultRow& values) {
    if (m_window.resultRow) post([this, row, values] { m_window.resultRow(row, values); });
}

void TGuiRunHost::countsColumnWidth(int width) {
    if (m_window.countsColumnWidth) post([this, width] { m_window.countsColumnWidth(width); });
}

void TGuiRunHost::replaceTextTrimmed(const QString& trimmed, int removed) {
    if (m_window.replaceTextTrimmed)
        post([this, trimmed, removed] { m_window.replaceTextTrimmed(trimmed, removed); });
}

void TGuiRunHost::askModeSwitched(bool on) {
    if (m_window.askModeSwitched) post([this, on] { m_window.askModeSwitched(on); });
}

// Read on the calling thread, without going through the window thread. With no queue there are
// zero rows and an empty item.
int TGuiRunHost::queueItemCount() { return m_window.queue ? m_window.queue->count() : 0; }

engine::QueueItem TGuiRunHost::queueItem(int n) { return m_window.queue ? m_window.queue->item(n) : engine::QueueItem{}; }

int TGuiRunHost::ask(const Question& question) {
    // With no handler the answer is -1, and the window is not touched.
    if (!m_window.ask) return -1;
    return answer<int>([this, &question] { return m_window.ask(question); });
}

engine::AskReply TGuiRunHost::askChange(const engine::AskRequest& request) {
    // Without a window handler the base host answers.
    if (!m_window.askChange) return engine::ReplaceRunHost::askChange(request);
    return answer<engine::AskReply>([this, &request] { return m_window.askChange(request); });
}

engine::SpecialParameters TGuiRunHost::specialParameters() {
    if (!m_window.specialParameters) return {};
    return answer<engine::SpecialParameters>([this] { return m_window.specialParameters(); });
}

void TGuiRunHost::stopCommand() {
    if (!m_window.stopCommand) return;
    // answer needs a value type, so the stop command returns a throwaway 0 and holds the worker
    // like any question.
    answer<int>([this] {
        m_window.stopCommand();
        return 0;
    });
}

void TGuiRunHost::runEnded(const engine::RunSummary& summary) {
    // The end is queued behind every earlier report, so it reaches the window after all rows and
    // log lines.
    if (m_window.runEnded)
        post([this, summary] {
            applyProgress(); // the last step shows before the end
            m_window.runEnded(summary);
        });
}

} // namespace quorvex::ui
