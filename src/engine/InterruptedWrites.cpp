/*
 * Turns the outcome of each write journal that platform::recoverWriteJournals finds in the data
 * folder into a log line with a Czech and an English text. Complete journals add no line; Restored
 * and the two failure outcomes add one line each.
 */
#include "engine/InterruptedWrites.h"

#include "core/Printable.h"
#include "platform/WriteJournal.h"

namespace quorvex::engine {

QList<LocalText> recoverInterruptedWrites(const QString& dataFolder) {
    using Outcome = platform::JournalRecovery::Outcome;
    QList<LocalText> lines;
    for (const platform::JournalRecovery& r : platform::recoverWriteJournals(dataFolder)) {
        const QString path = printable(r.path);
        const QString journal = printable(r.journalPath);
        // Failed and OtherFile share one message, which carries the recovery's error text and
        // names the journal that still holds the original content.
        switch (r.outcome) {
        case Outcome::Restored:
            lines.append({QStringLiteral("soubor ") + path +
                              QStringLiteral(" měl přerušený zápis, původní obsah vrácen z deníku"),
                          QStringLiteral("file ") + path +
                              QStringLiteral(" had an interrupted write, its original content is back from the journal")});
            break;
        case Outcome::Failed:
        case Outcome::OtherFile:
            lines.append({QStringLiteral("soubor ") + path + QStringLiteral(" měl přerušený zápis a nelze jej vrátit (") +
                              r.errorText + QStringLiteral("), původní obsah zůstává v ") + journal,
                          QStringLiteral("file ") + path + QStringLiteral(" had an interrupted write and cannot be put back (") +
                              r.errorText + QStringLiteral("), its original content stays in ") + journal});
            break;
        case Outcome::Complete:
            break;
        }
    }
    return lines;
}

} // namespace quorvex::engine
