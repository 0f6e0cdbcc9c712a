/*
 * Turns the rows of a run's results into what the results view shows and exports. The rows are
 * filtered by their status text, trailing blank rows are trimmed after a stop, and path lists are
 * drawn from them. The counters are derived from three totals. The rows are written as
 * ANSI-encoded CSV through a save file that replaces the target only when the whole write
 * succeeds.
 */
#include "engine/ResultsView.h"

#include "core/CsvField.h"
#include "encoding/TextEncoding.h"

#include <QFileInfo>
#include <QSaveFile>

namespace quorvex::engine {

namespace {

// "OK" marks a file that was changed; any other status means it got no replacement.
const QString& okStatus() {
    static const QString text = QStringLiteral("OK");
    return text;
}

// The not-found status in either language; Faulty leaves it out so that only real errors remain.
bool isNotFoundStatus(const QString& status) {
    return status == QStringLiteral("text nenalezen") || status == QStringLiteral("text not found");
}

} // namespace

bool passesFilter(ResultsFilter filter, const QString& status) {
    switch (filter) {
    case ResultsFilter::All: return true;
    case ResultsFilter::Changed: return status == okStatus();
    case ResultsFilter::Unchanged: return status != okStatus();
    case ResultsFilter::Faulty: return status != okStatus() && !isNotFoundStatus(status);
    }
    // Reached only for a value outside the enum.
    return false;
}

QList<ResultRow> filteredRows(const QList<ResultRow>& snapshot, ResultsFilter filter) {
    // All hands back the snapshot as it is, blank rows included.
    if (filter == ResultsFilter::All) return snapshot;
    QList<ResultRow> rows;
    for (const ResultRow& row : snapshot)
        if (!row.path.isEmpty() && passesFilter(filter, row.status)) rows.append(row);
    // One blank row stands in for an empty result, so the view always has a row.
    if (rows.isEmpty()) rows.append(ResultRow{});
    return rows;
}

ResultCounters resultCounters(int filesLookedAt, int withoutReplacement, int faultyWithoutReplacement) {
    // Replaced files are those looked at minus those without a replacement; for example, 10 and 3
    // give 7.
    return {filesLookedAt, filesLookedAt - withoutReplacement, withoutReplacement, faultyWithoutReplacement};
}

QString counterText(int count) { return QLatin1Char('(') + QString::number(count) + QLatin1Char(')'); }

// Drops trailing rows with no path but always keeps the first; ["a", "", ""] keeps 1, and ["", ""]
// also keeps 1.
qsizetype rowsKeptAfterStop(const QList<ResultRow>& rows) {
    qsizetype kept = rows.size();
    while (kept > 1 && rows.at(kept - 1).path.isEmpty()) --kept;
    return kept;
}

QStringList shownPaths(const QList<ResultRow>& rows) {
    QStringList paths;
    for (const ResultRow& row : rows)
        if (!row.path.isEmpty()) paths.append(row.path);
    return paths;
}

// Unlike shownPaths, this also leaves out paths made only of whitespace.
QStringList uploadPaths(const QList<ResultRow>& rows) {
    QStringList paths;
    for (const ResultRow& row : rows)
        if (!row.path.trimmed().isEmpty()) paths.append(row.path);
    return paths;
}

QByteArray resultsCsv(const QList<ResultRow>& rows) {
    QList<QStringList> cells;
    cells.reserve(rows.size());
    // Column order is path, status, input encoding, output encoding, counts.
    for (const ResultRow& r : rows) cells.append({r.path, r.status, r.encodingIn, r.encodingOut, r.counts});
    return encoding::TextEncoding::ansi().encode(csvText(cells));
}

bool writeExportFile(const QString& path, const QByteArray& bytes, QString* errorText) {
    auto fail = [errorText](const QString& reason) {
        if (errorText) *errorText = reason;
        return false;
    };
    // The replacing write below would get past a read-only file, which the user made so on
    // purpose. A file without any write permission counts as read-only even for the superuser.
    const QFileInfo existing(path);
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (existing.exists() && (!existing.isWritable() || !(existing.permissions() & anyWrite)))
        return fail(QStringLiteral("Permission denied"));
    QSaveFile file(path);
    // Without the fallback, open fails when no temporary file can be made, rather than writing
    // straight into the target.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        // Discards the partial temporary file and leaves the target untouched.
        file.cancelWriting();
        return fail(reason);
    }
    // The target is replaced only here.
    if (!file.commit()) return fail(file.errorString());
    return true;
}

LocalText exportingLogText(const QString& path) {
    return {QStringLiteral("Exportuji výsledky do ") + path + QStringLiteral("..."),
            QStringLiteral("Exporting results to ") + path + QStringLiteral("...")};
}

LocalText exportedMessage(const QString& path) {
    return {QStringLiteral("Výsledky exportovány do ") + path, QStringLiteral("Results saved as ") + path};
}

LocalText exportFailedMessage(const QString& path, const QString& reason) {
    return {QStringLiteral("Výsledky nelze uložit do ") + path + QStringLiteral(": ") + reason,
            QStringLiteral("Cannot save the results as ") + path + QStringLiteral(": ") + reason};
}

} // namespace quorvex::engine
