#pragma once

#include "engine/LiveQueue.h"
#include "engine/RunHost.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace quorvex::ui {

// The window's side of a replacement run. The run calls it from its worker thread; every call is
// carried over to the window thread. Reports (log, progress, rows, the end) are queued in order
// and do not hold the worker; what needs an answer (questions, the special parameters, the stop
// command) holds the worker until the window has answered. Reports wait in one list and reach the
// window together, at its next turn: one event per batch, not per row. The progress is shown at
// most every 40 ms (the bar repaints itself at once on every step), and always before the end. The queue rows are read straight from
// the queue the window keeps, which is safe from any thread, so a run of many rows over many
// files does not wait on the window for each row.
class TGuiRunHost : public QObject, public engine::ReplaceRunHost {
    Q_OBJECT
public:
    // What the window does for each call, run on the window thread.
    struct Window {
        std::function<void(const LocalText&, bool)> log;
        std::function<void(int, const QString&)> progress;
        std::function<void(int, const engine::ResultRow&)> resultRow;
        std::function<void(int)> countsColumnWidth;
        std::function<void(const QString&, int)> replaceTextTrimmed;
        std::function<void(bool)> askModeSwitched;
        std::shared_ptr<const engine::LiveQueue> queue;
        std::function<int(const Question&)> ask;
        std::function<engine::AskReply(const engine::AskRequest&)> askChange;
        std::function<engine::SpecialParameters()> specialParameters;
        std::function<void()> stopCommand;
        std::function<void(const engine::RunSummary&)> runEnded;
    };

    // Lives on the thread it is created on, which must be the window thread.
    explicit TGuiRunHost(Window window, QObject* parent = nullptr);

    void log(const LocalText& text, bool newLine) override;
    void progress(int filesDone, const QString& foundInText) override;
    void resultRow(int row, const engine::ResultRow& values) override;
    void countsColumnWidth(int width) override;
    void replaceTextTrimmed(const QString& trimmed, int removed) override;
    void askModeSwitched(bool on) override;
    int queueItemCount() override;
    engine::QueueItem queueItem(int n) override;
    int ask(const Question& question) override;
    engine::AskReply askChange(const engine::AskRequest& request) override;
    engine::SpecialParameters specialParameters() override;
    void stopCommand() override;
    void runEnded(const engine::RunSummary& summary) override;

    // From now on nothing reaches the window: reports are dropped, questions answer as closed.
    // For a window that goes away while its run is still ending. Window thread only.
    void detach();

private:
    void post(std::function<void()> call);
    template <typename R>
    R answer(const std::function<R()>& call);

    void drain();
    void showProgress(int filesDone, const QString& foundInText); // window thread
    void applyProgress();

    Window m_window;
    bool m_detached = false; // read and written on the window thread only
    QMutex m_pendingMutex;
    std::vector<std::function<void()>> m_pending; // reports not yet carried over, in order
    // The progress the window has not shown yet (window thread only).
    bool m_progressWaiting = false;
    bool m_progressTimer = false;
    int m_progressFiles = 0;
    QString m_progressText;
    QElapsedTimer m_progressShown;
};

} // namespace quorvex::ui
