#pragma once

#include "engine/RunHost.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <functional>

namespace quorvex::engine {

// A host that keeps everything a run reports, for tests and for runs without a window. Questions
// get scripted answers (or -1, as if the dialog was closed); the queue rows are given up front.
class RecordingRunHost : public ReplaceRunHost {
public:
    struct LogCall {
        LocalText text;
        bool newLine = true;
    };

    void log(const LocalText& text, bool newLine) override;
    void progress(int filesDone, const QString& foundInText) override;
    void resultRow(int row, const ResultRow& values) override;
    void countsColumnWidth(int width) override;
    void replaceTextTrimmed(const QString& trimmed, int removed) override;
    void askModeSwitched(bool on) override;
    int queueItemCount() override;
    QueueItem queueItem(int n) override;
    int ask(const Question& question) override;
    AskReply askChange(const AskRequest& request) override;
    SpecialParameters specialParameters() override;
    void stopCommand() override;
    void runEnded(const RunSummary& summary) override;

    // Set before the run.
    QList<QueueItem> queue;
    QList<int> answers;                   // answers to the questions, in order; then -1
    std::function<void()> onStopCommand;  // what the window's stop command would do
    std::function<void(int row)> onRow;   // called after each row
    std::function<void(int filesDone)> onProgress; // called with each progress report (e.g. to stop the run)
    QList<AskAnswer> askAnswers;          // answers to ask-before-change, in order; then None (closed)
    std::function<AskReply(const AskRequest&)> onAskChange; // replaces askAnswers when set
    SpecialParameters parameters;         // the special-definitions dialog's values

    // Read after the run.
    QList<LogCall> logCalls() const;
    QStringList logLines(bool english) const; // the log as a view would show it, without stamps
    QMap<int, ResultRow> rows() const;
    QList<Question> questions() const;
    QList<AskRequest> askRequests() const;
    QList<int> progressCalls() const;
    QString lastFoundInText() const;
    int countsWidth() const;
    QString trimmedText() const;
    int trimmedCount() const;
    QList<bool> askSwitches() const;
    int stopCommands() const;
    bool ended() const;
    int endCalls() const;
    RunSummary summary() const;

private:
    mutable QMutex m_mutex;
    QList<LogCall> m_log;
    QMap<int, ResultRow> m_rows;
    QList<Question> m_questions;
    QList<AskRequest> m_askRequests;
    QList<int> m_progress;
    QString m_foundIn;
    int m_width = 0;
    QString m_trimmed;
    int m_trimmedCount = 0;
    QList<bool> m_askSwitches;
    int m_stopCommands = 0;
    int m_endCalls = 0;
    RunSummary m_summary;
};

} // namespace quorvex::engine
