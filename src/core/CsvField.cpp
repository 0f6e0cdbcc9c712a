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

} // namespace

QString csvField(const QString& cell) {
    if (!needsQuotes(cell)) return cell;
    QString quoted = cell;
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

QString numberedExportPath(const QString& folder) {
    const QDir dir(folder);
    QString path;
    for (int n = 1; n <= kLastExportNumber; ++n) {
        path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("qx_export%1.csv").arg(n)));
        if (!QFileInfo::exists(path)) break;
    }
    return path;
}

} // namespace quorvex
