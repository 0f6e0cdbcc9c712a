/*
 * Records every call a run makes to its host, under one mutex, so that a run on another thread and
 * a test reading the results can share the object. Reporting overrides append to lists or
 * overwrite the latest value, and the read accessors return copies taken under the lock. Scripted
 * replies come from the public members queue, answers, askAnswers, onAskChange and parameters. The
 * callbacks onProgress, onRow, onStopCommand and onAskChange run only after the lock is released,
 * so they may call back into the host without locking the non-recursive QMutex a second time.
 */
#include "engine/RecordingRunHost.h"

#include <QMutexLocker>

namespace quorvex::engine {

void RecordingRunHost::log(const LocalText& text, bool newLine) {
    QMutexLocker lock(&m_mutex);
    m_log.append({text, newLine});
}

void RecordingRunHost::progress(int filesDone, const QString& foundInText) {
    {
        QMutexLocker lock(&m_mutex);
        // Every progress count is kept, but only the latest found-in text.
        m_progress.append(filesDone);
        m_foundIn = foundInText;
    }
    if (onProgress)
        onProgress(filesDone);
}

void RecordingRunHost::resultRow(int row, const ResultRow& values) {
    {
        QMutexLocker lock(&m_mutex);
        // QMap::insert replaces earlier values for the same row, so rows() holds the last values
        // reported for each row.
        m_rows.insert(row, values);
    }
    if (onRow)
        onRow(row);
}

void RecordingRunHost::countsColumnWidth(int width) {
    QMutexLocker lock(&m_mutex);
    m_width = width;
}

void RecordingRunHost::replaceTextTrimmed(const QString& trimmed, int removed) {
    QMutexLocker lock(&m_mutex);
    m_trimmed = trimmed;
    m_trimmedCount = removed;
}

void RecordingRunHost::askModeSwitched(bool on) {
    QMutexLocker lock(&m_mutex);
    m_askSwitches.append(on);
}

int RecordingRunHost::queueItemCount() {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(queue.size());
}

QueueItem RecordingRunHost::queueItem(int n) {
    QMutexLocker lock(&m_mutex);
    // An index out of range gives a default item: empty texts and special kind 0.
    return n >= 0 && n < queue.size() ? queue.at(n) : QueueItem{};
}

int RecordingRunHost::ask(const Question& question) {
    QMutexLocker lock(&m_mutex);
    m_questions.append(question);
    // Answers are used front first; once they run out, every question gets -1.
    return answers.isEmpty() ? -1 : answers.takeFirst();
}

AskReply RecordingRunHost::askChange(const AskRequest& request) {
    // The handler is copied under the lock and called outside it, so it may block or call other
    // host methods. The request is recorded either way, and askAnswers is used only when no
    // handler is set.
    std::function<AskReply(const AskRequest&)> handler;
    AskReply reply;
    {
        QMutexLocker lock(&m_mutex);
        m_askRequests.append(request);
        handler = onAskChange;
        if (!handler)
            reply.answer = askAnswers.isEmpty() ? AskAnswer::None : askAnswers.takeFirst();
    }
    return handler ? handler(request) : reply;
}

SpecialParameters RecordingRunHost::specialParameters() {
    QMutexLocker lock(&m_mutex);
    return parameters;
}

QList<AskRequest> RecordingRunHost::askRequests() const {
    QMutexLocker lock(&m_mutex);
    return m_askRequests;
}

void RecordingRunHost::stopCommand() {
    {
        QMutexLocker lock(&m_mutex);
        ++m_stopCommands;
    }
    if (onStopCommand)
        onStopCommand();
}

void RecordingRunHost::runEnded(const RunSummary& summary) {
    QMutexLocker lock(&m_mutex);
    ++m_endCalls;
    m_summary = summary;
}

QList<RecordingRunHost::LogCall> RecordingRunHost::logCalls() const {
    QMutexLocker lock(&m_mutex);
    return m_log;
}

// A call without newLine continues the previous line, but the first call always starts one. For
// example, ("a", new line), ("b", same line), ("c", new line) give ["ab", "c"].
QStringList RecordingRunHost::logLines(bool english) const {
    QMutexLocker lock(&m_mutex);
    QStringList lines;
    for (const LogCall& call : m_log) {
        if (call.newLine || lines.isEmpty())
            lines.append(call.text.pick(english));
        else
            lines.last().append(call.text.pick(english));
    }
    return lines;
}

QMap<int, ResultRow> RecordingRunHost::rows() const {
    QMutexLocker lock(&m_mutex);
    return m_rows;
}

QList<Question> RecordingRunHost::questions() const {
    QMutexLocker lock(&m_mutex);
    return m_questions;
}

QList<int> RecordingRunHost::progressCalls() const {
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

QString RecordingRunHost::lastFoundInText() const {
    QMutexLocker lock(&m_mutex);
    return m_foundIn;
}

int RecordingRunHost::countsWidth() const {
    QMutexLocker lock(&m_mutex);
    return m_width;
}

QString RecordingRunHost::trimmedText() const {
    QMutexLocker lock(&m_mutex);
    return m_trimmed;
}

int RecordingRunHost::trimmedCount() const {
    QMutexLocker lock(&m_mutex);
    return m_trimmedCount;
}

QList<bool> RecordingRunHost::askSwitches() const {
    QMutexLocker lock(&m_mutex);
    return m_askSwitches;
}

int RecordingRunHost::stopCommands() const {
    QMutexLocker lock(&m_mutex);
    return m_stopCommands;
}

// This goes through endCalls(), which takes the lock itself; locking here as well would block on
// the non-recursive mutex.
bool RecordingRunHost::ended() const { return endCalls() > 0; }

int RecordingRunHost::endCalls() const {
    QMutexLocker lock(&m_mutex);
    return m_endCalls;
}

RunSummary RecordingRunHost::summary() const {
    QMutexLocker lock(&m_mutex);
    return m_summary;
}

} // namespace quorvex::engine
