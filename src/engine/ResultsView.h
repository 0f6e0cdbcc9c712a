#pragma once

#include "core/LocalText.h"
#include "engine/ReplaceTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvex::engine {

// What the Results table shows of a run, without the table: which rows a filter keeps, the
// counters beside the filters, and the CSV export of the shown rows.

enum class ResultsFilter { All = 0, Changed = 1, Unchanged = 2, Faulty = 3 };

// The status tests of the three narrowing filters (exact comparisons). All passes everything.
bool passesFilter(ResultsFilter filter, const QString& status);

// The rows a filter shows, taken from the copy of the run's rows: All gives the copy as it is;
// the others keep, in order, the rows with a path whose status passes, and a filter without a
// match shows one empty row.
QList<ResultRow> filteredRows(const QList<ResultRow>& snapshot, ResultsFilter filter);

// The counters from the run's three counts: files gone through, files that ended without any
// replacement (not found or faulty), and faulty files without a replacement.
struct ResultCounters {
    int all = 0;
    int changed = 0;
    int unchanged = 0;
    int faulty = 0;
    bool operator==(const ResultCounters&) const = default;
};
ResultCounters resultCounters(int filesLookedAt, int withoutReplacement, int faultyWithoutReplacement);
QString counterText(int count);         // "(N)"
inline QString unknownCounterText() { return QStringLiteral("(?)"); }

// The rows a stopped run leaves: empty rows at the end (files the run did not reach) dropped,
// but at least one row kept.
qsizetype rowsKeptAfterStop(const QList<ResultRow>& rows);

// Paths of the shown rows, in order, for the working list: every non-empty path.
QStringList shownPaths(const QList<ResultRow>& rows);
// Paths for the upload: every path that is not blank after trimming, taken as it stands.
QStringList uploadPaths(const QList<ResultRow>& rows);

// The export file's bytes: one CSV line per row, in the ANSI code page, without a byte-order mark.
QByteArray resultsCsv(const QList<ResultRow>& rows);

// Writes `bytes` to `path` completely or not at all; false with the reason when it fails.
// An existing file that may not be written is left alone.
bool writeExportFile(const QString& path, const QByteArray& bytes, QString* errorText);

// Texts of the export.
LocalText exportingLogText(const QString& path); // "Exportuji výsledky do <path>..."
LocalText exportedMessage(const QString& path);  // "Výsledky exportovány do <path>"
LocalText exportFailedMessage(const QString& path, const QString& reason);

} // namespace quorvex::engine
