#pragma once

#include "core/LocalText.h"
#include "core/Question.h"
#include "engine/ReplaceTypes.h"
#include "engine/SpecialParameters.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace quorvex::engine {

// What the run reports at its end.
struct RunSummary {
    int filesLookedAt = 0;  // `x_`
    int notFound = 0;       // `nenalezenych`
    int failed = 0;         // `chybnych`
    bool stopped = false;
    bool abandonedAtStart = false; // given up before the first file (backup file question)
    QString text;           // the summary in the run's language, lines joined by CR LF
    qint64 elapsedMs = 0;
};

// The text of a question as it stands now (line breaks CR LF): the part the run has already
// changed, then the original text from `restFrom` on. Both parts share the run's own strings, so
// putting a question about a large file copies nothing; toString() builds the one string only
// where the whole text is really needed. A host that keeps a request after answering it keeps
// those strings too, and the run's next change then has to copy them.
class AskText {
public:
    AskText() = default;
    AskText(QString whole) : m_rest(std::move(whole)) {} // implicit: a whole text is one as well
    AskText(QString changed, QString original, qsizetype restFrom)
        : m_changed(std::move(changed)), m_rest(std::move(original)),
          m_restFrom(std::clamp<qsizetype>(restFrom, 0, m_rest.size())) {}

    qsizetype size() const { return m_changed.size() + m_rest.size() - m_restFrom; }
    bool isEmpty() const { return size() == 0; }
    QChar at(qsizetype i) const {
        return i < m_changed.size() ? m_changed.at(i) : m_rest.at(i - m_changed.size() + m_restFrom);
    }
    // Up to n characters from pos, as QString::mid.
    QString mid(qsizetype pos, qsizetype n = -1) const {
        pos = std::clamp<qsizetype>(pos, 0, size());
        const qsizetype end = n < 0 ? size() : pos + std::min(n, size() - pos);
        const QStringView changed(m_changed);
        const QStringView rest = QStringView(m_rest).sliced(m_restFrom);
        if (end <= changed.size())
            return changed.sliced(pos, end - pos).toString();
        if (pos >= changed.size())
            return rest.sliced(pos - changed.size(), end - pos).toString();
        QString out;
        out.reserve(end - pos);
        out += changed.sliced(pos);
        out += rest.first(end - changed.size());
        return out;
    }
    QString toString() const {
        if (m_changed.isEmpty())
            return m_restFrom == 0 ? m_rest : m_rest.sliced(m_restFrom);
        return mid(0);
    }
    bool operator==(QStringView other) const {
        const QStringView changed(m_changed);
        return other.size() == size() && other.first(changed.size()) == changed &&
               other.sliced(changed.size()) == QStringView(m_rest).sliced(m_restFrom);
    }

private:
    QString m_changed;
    QString m_rest;
    qsizetype m_restFrom = 0;
};

// One question of ask-before-change: the dialog shows the file's text with the hit highlighted.
struct AskRequest {
    QString path;
    QString caption;       // the dialog's caption (the path, shortened)
    AskText text;          // the text as it stands now, line breaks CR LF
    qsizetype textStart = 0;      // the hit in `text`
    qsizetype textLength = 0;
    qsizetype highlightStart = 0; // the same hit counting a line break as one character
    qsizetype highlightLength = 0;
    QString info;          // the context line in the run's language
    bool lineEndNote = false; // the note that line breaks were made CR LF (`Image1`) is shown
};

// The answer to an AskRequest. Closing the dialog answers None, which stops like Stop.
struct AskReply {
    AskAnswer answer = AskAnswer::None;
    bool displayed = true;             // false: the text could not be shown, the file is skipped
    std::optional<QString> editedText; // the text was edited in the dialog (CR LF line breaks)
};

// Everything a replacement run needs from whoever started it. The run calls these from its own
// thread. Reports (log, progress, rows, end) must not block for long; the calls that need an
// answer (questions, queue rows) wait for it.
class ReplaceRunHost {
public:
    virtual ~ReplaceRunHost() = default;

    // A log entry: with newLine a new stamped line, else appended to the last line.
    virtual void log(const LocalText& text, bool newLine) = 0;
    // The run reached file `filesDone` (`x_`); foundInText is e.g. "nalezeno v 3". Sent when what
    // it shows changes, not again for every item of the same file.
    virtual void progress(int filesDone, const QString& foundInText) = 0;
    // Row `row` of the Results table (1-based; row 0 is the header).
    virtual void resultRow(int row, const ResultRow& values) = 0;
    // The Results column of the counts gets this width at the start (55, 99 or 130).
    virtual void countsColumnWidth(int width) { (void)width; }
    // "Mazat mezery na koncích" removed `removed` blanks from the replace text; the editor shows
    // the trimmed text.
    virtual void replaceTextTrimmed(const QString& trimmed, int removed) {
        (void)trimmed;
        (void)removed;
    }
    // The run switched ask-before-change off (line-end conversion) or back on at its end.
    virtual void askModeSwitched(bool on) { (void)on; }
    // The queue, read live: the number of rows now, and row n (0-based).
    virtual int queueItemCount() { return 0; }
    virtual QueueItem queueItem(int n) { (void)n; return {}; }
    // A question (the backup failure) or a message; returns the 1-based button or -1 for closed.
    virtual int ask(const Question& question) = 0;
    // Ask before change: one question per hit; the run waits for the answer.
    virtual AskReply askChange(const AskRequest& request) {
        (void)request;
        AskReply stop;
        stop.answer = AskAnswer::Stop;
        return stop;
    }
    // The values of the special-definitions dialog, read when a file is processed.
    virtual SpecialParameters specialParameters() { return {}; }
    // The per-file "abort" of the backup failure question: the window's stop command, with its
    // own stop question. The host stops the run itself when the user confirms.
    virtual void stopCommand() {}
    // The run has ended (also after a stop). Called exactly once, last.
    virtual void runEnded(const RunSummary& summary) = 0;
};

} // namespace quorvex::engine
