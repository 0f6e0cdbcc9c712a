#pragma once

#include "core/LocalText.h"
#include "occurrences/OccurrenceSearch.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvex::occurrences {

// What an occurrence search reports at its end.
struct OccurrenceSummary {
    int finds = 0;             // rows produced
    int filesWithFind = 0;     // `souboru_s_nalezem`
    int filesSearched = 0;     // `x`
    bool stopped = false;
    QString unreadable;        // paths of files that could not be decoded, each followed by " "
    QStringList filesWithoutFind;
    int needleLength = 0;      // length of the search text the rows were found with
};

// Everything `Tvyskyt` needs from whoever started it, called from the worker thread. None of
// these may block for long: rows come in batches, in find order.
class OccurrenceHost {
public:
    virtual ~OccurrenceHost() = default;
    virtual void log(const LocalText& text, bool newLine) = 0;
    // File `filesDone` is being searched; foundText is "nalezeno v N" in the run's language.
    virtual void progress(int filesDone, const LocalText& foundText) = 0;
    virtual void rows(const QList<OccurrenceRow>& rows) = 0;
    // Called exactly once, last.
    virtual void ended(const OccurrenceSummary& summary) = 0;
};

} // namespace quorvex::occurrences
