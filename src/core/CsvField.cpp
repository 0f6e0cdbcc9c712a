/*
 * Writes and reads the semicolon-separated CSV lines of the exports and the queue import, and
 * picks a free export file name. csvField adds the formula guard before it decides on quotes, so
 * the apostrophe ends up inside any quotes; csvLine and csvText are built on it. csvImportPair
 * ends the line with a semicolon and takes two fields with takeImportField, which keeps joining
 * pieces while the quotes are unbalanced.
 */
#include "core/CsvField.h"

#include <QDir>
#include <QFileInfo>

namespace quorvex {

namespace {

bool needsQuotes(const QString& cell) {
    for (const QChar c : cell) {
        // Code 32 is the blank; everything below it is a control character.
        if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(';')) return true;
    }
    return false;
}

// "=1+2.txt" is a valid file name, and a spreadsheet would evaluate it.
bool startsLikeFormula(const QString& cell) {
    if (cell.isEmpty()) return false;
    switch (cell.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// Takes the next field off the front of `rest` (which ends with ";").
QString takeImportField(QStringView& rest) {
    // Splits at the next semicolon; when there is none, rest becomes empty and the whole remainder
    // is returned.
    auto takeUpToSemicolon = [&rest] {
        const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
        const QStringView part = semicolon < 0 ? rest : rest.left(semicolon);
        rest = semicolon < 0 ? QStringView() : rest.mid(semicolon + 1);
        return part;
    };
    QString field = takeUpToSemicolon().toString();
    qsizetype quotes = field.count(QLatin1Char('"'));
    // An odd quote count means the semicolon was quoted; for "a;b";c the first piece is "a, and
    // adding b" with the semicolon put back gives "a;b" with two quotes.
    while (quotes % 2 != 0 && !rest.isEmpty()) {
        const QStringView more = takeUpToSemicolon();
        quotes += more.count(QLatin1Char('"'));
        field += QLatin1Char(';');
        field += more;
    }
    // Only a field quoted at both ends is unquoted; "ab keeps its quote as it is.
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"'))) {
        field = field.mid(1, field.size() - 2);
        field.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return field;
}

} // namespace

QString csvField(const QString& cell) {
    // The guard comes first: -a becomes '-a and needs no quotes, while =x y becomes '=x y and is
    // then quoted for its blank.
    const QString guarded = startsLikeFormula(cell) ? QLatin1Char('\'') + cell : cell;
    if (!needsQuotes(guarded)) return guarded;
    QString quoted = guarded;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList& cells) {
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString& cell : cells) fields.append(csvField(cell));
    return fields.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

QString csvText(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) text += csvLine(row);
    return text;
}

std::optional<CsvPair> csvImportPair(const QString& line) {
    if (!line.contains(QLatin1Char(';'))) return std::nullopt;
    // The terminating semicolon lets the last field end like the others; for a;, the second field
    // comes from an empty rest and is empty.
    const QString terminated = line.endsWith(QLatin1Char(';')) ? line : line + QLatin1Char(';');
    QStringView rest(terminated);
    CsvPair pair;
    pair.first = takeImportField(rest);
    pair.second = takeImportField(rest);
    return pair;
}

QString numberedExportPath(const QString& folder) {
    const QDir dir(folder);
    QString path;
    // When every name up to the last number exists, the loop ends with that last path still set,
    // and that path is returned.
    for (int n = 1; n <= kLastExportNumber; ++n) {
        path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("qx_export%1.csv").arg(n)));
        if (!QFileInfo::exists(path)) break;
    }
    return path;
}

} // namespace quorvex
