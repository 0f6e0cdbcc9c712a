#pragma once

#include "occurrences/OccurrenceSearch.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace quorvex::occurrences {

// What the tools of the results grid do with the rows, without the grid.

// "Continue with the found files": each row's path once, in row order (the rows of one file are
// consecutive). Empty paths are skipped.
QStringList foundFilePaths(const QList<OccurrenceRow>& rows);

// The export file's bytes: path; position; context per row, the Results export's CSV rules, in
// the ANSI code page without a byte-order mark.
QByteArray occurrencesCsv(const QList<OccurrenceRow>& rows);

// The first row from `from` on whose context holds `text`, both lower-cased by the locale's
// rules; -1 when none does. No wrap-around.
int searchAround(const QList<OccurrenceRow>& rows, int from, const QString& text);

// How many screen lines a context takes in multi-line mode: 1 + its line breaks, CR LF and LF CR
// counting once, CR, LF, RS (0x1E), NL (0x15) and NEL (0x85) once each.
int contextLineCount(QStringView context);

// Lengths of the three pieces a row is drawn in: before the find, the find, after it. The find's
// length is the length of the search text the rows were found with, clamped to the context.
struct FindPieces {
    int before = 0;
    int find = 0;
};
FindPieces findPieces(int contextLength, int findPos, int needleLength);

} // namespace quorvex::occurrences
