#pragma once

#include "engine/LiveQueue.h"
#include "engine/ReplaceTypes.h"
#include "engine/RunHost.h"
#include "engine/SpecialParameters.h"
#include "engine/Tnahraz.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quorvex::ui {

class TForm1;
class TGuiRunHost;

// The start command of a replacement run and its stop command, shared by the three start
// buttons (`Button3`, `Button15`, `Button23`): it checks the input, logs the start line, prepares
// the window, starts the worker, and at the end of the run puts the window back.
class TReplaceCommand : public QObject {
    Q_OBJECT
public:
    explicit TReplaceCommand(TForm1& window);
    ~TReplaceCommand() override;

    // The click of a start button: starts a run, or asks whether to stop the running one.
    void startStop();
    // Starts a run unless one is running (the command line's "-runreplace"); false when no run
    // was started (one is running already, or the checks refused it).
    bool startRun();
    bool running() const { return !m_worker.isNull(); }
    // The options of the last run (empty before the first), and the queue rows as they are now:
    // what a preview of that run's changes works from.
    const engine::ReplaceOptions& lastRunOptions() const { return m_started; }
    QList<engine::QueueItem> queueRows() const { return m_queue ? m_queue->items() : QList<engine::QueueItem>{}; }
    engine::Tnahraz* worker() const { return m_worker.data(); }

    // The values of the special-definitions dialog the run and the start checks read.
    engine::SpecialParameters& specialParameters() { return m_parameters; }
    // The kind-3 text that must not follow the find text.
    void setMustNotFollow(const QString& text) { m_mustNotFollow = text; }

    // The queue rows, read live by the run (the queue tab keeps them).
    void setQueue(std::shared_ptr<const engine::LiveQueue> queue) { m_queue = std::move(queue); }

Q_SIGNALS:
    // The run has ended and the window is back in its idle state.
    void runFinished(const engine::RunSummary& summary);
    // The start command took the "up to" text of a kind-1 definition from the find text: the
    // special-definitions window shows it from now on.
    void upToTaken(const QString& text);

private:
    bool start();
    void stop();
    engine::ReplaceOptions readOptions() const;
    bool checkFindDefinition(engine::SpecialDefinition& special);
    void prepareWindow(int fileCount);
    void setRunningLook(bool running);
    bool otherWorkGoing() const; // the list is filling or a restore is going
    void updateStartButtons();
    void endOfRun(const engine::RunSummary& summary);
    std::unique_ptr<TGuiRunHost> makeHost();

    TForm1& m_window;
    QPointer<engine::Tnahraz> m_worker;
    std::shared_ptr<TGuiRunHost> m_host;
    engine::SpecialParameters m_parameters;
    QString m_mustNotFollow;
    std::shared_ptr<const engine::LiveQueue> m_queue;
    engine::ReplaceOptions m_started; // the options of the current run
};

} // namespace quorvex::ui
