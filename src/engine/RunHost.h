#pragma once

#include "core/LocalText.h"
#include "core/Question.h"
#include "engine/ReplaceTypes.h"

#include <QString>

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

// Everything a replacement run needs from whoever started it. The run calls these from its own
// thread. Reports (log, progress, rows, end) must not block for long; the calls that need an
// answer (questions, queue rows) wait for it.
class ReplaceRunHost {
public:
    virtual ~ReplaceRunHost() = default;

    // A log entry: with newLine a new stamped line, else appended to the last line.
    virtual void log(const LocalText& text, bool newLine) = 0;
    // The run reached file `filesDone` (`x_`); foundInText is e.g. "nalezeno v 3".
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
    // A question (the backup failure); returns the 1-based button or -1 for closed.
    virtual int ask(const Question& question) = 0;
    // The per-file "abort" of the backup failure question: the window's stop command, with its
    // own stop question. The host stops the run itself when the user confirms.
    virtual void stopCommand() {}
    // The run has ended (also after a stop). Called exactly once, last.
    virtual void runEnded(const RunSummary& summary) = 0;
};

} // namespace quorvex::engine
