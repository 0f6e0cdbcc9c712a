/*
 * Helpers that work on the grid's rows without the grid: the distinct paths, the CSV export, a
 * case-blind search through the contexts, a line count for multi-line display, and the split of a
 * context into the pieces it is drawn in.
 */
#include "occurrences/OccurrenceRows.h"

#include "core/CsvField.h"
#include "encoding/TextEncoding.h"

#include <QLocale>

#include <algorithm>

namespace quorvex::occurrences {

QStringList foundFilePaths(const QList<OccurrenceRow>& rows) {
    QStringList paths;
    QString previous;
    for (const OccurrenceRow& row : rows) {
        // Only a path equal to the row just before it is skipped, so a path appears again if its
        // rows are not consecutive.
        if (row.path.isEmpty() || row.path == previous) continue;
        previous = row.path;
        paths.append(row.path);
    }
    return paths;
}

QByteArray occurrencesCsv(const QList<OccurrenceRow>& rows) {
    QList<QStringList> cells;
    cells.reserve(rows.size());
    for (const OccurrenceRow& r : rows) cells.append({r.path, r.position, r.context});
    return encoding::TextEncoding::ansi().encode(csvText(cells));
}

int searchAround(const QList<OccurrenceRow>& rows, int from, const QString& text) {
    const QLocale locale;
    const QString wanted = locale.toLower(text);
    // A negative `from` starts at row 0, and a `from` at or past the end returns -1 at once.
    for (int i = std::max(0, from); i < rows.size(); ++i)
        if (locale.toLower(rows.at(i).context).contains(wanted)) return i;
    return -1;
}

int contextLineCount(QStringView context) {
    int lines = 1;
    for (qsizetype i = 0; i < context.size(); ++i) {
        const char16_t c = context[i].unicode();
        if (c == u'\r' || c == u'\n') {
            // The partner of a CR or LF is skipped, so "a\r\nb" counts 2 lines while "a\r\rb"
            // counts 3.
            const char16_t pair = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 < context.size() && context[i + 1].unicode() == pair) ++i;
            ++lines;
        } else if (c == 0x1E || c == 0x15 || c == 0x85) {
            ++lines;
        }
    }
    return lines;
}

FindPieces findPieces(int contextLength, int findPos, int needleLength) {
    FindPieces p;
    // A position of 0 (no find) or one past the context makes the whole context the first piece
    // and leaves the find empty.
    if (findPos <= 0 || findPos > contextLength) {
        p.before = contextLength;
        return p;
    }
    p.before = findPos - 1;
    // Example: context 10, find at 8, needle 5 gives before 7 and a find clamped to 3, so the
    // pieces never run past the context.
    p.find = std::clamp(needleLength, 0, contextLength - p.before);
    return p;
}

} // namespace quorvex::occurrences
