#pragma once

#include "core/StyledText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvex::settings {

// One row of the replacement queue: the find text with its colours (a special-definition
// marker among them) and the replace text. A row whose find text is empty is an empty row.
struct QueueRow {
    StyledText find;
    StyledText replace;
    bool isEmpty() const { return find.text.isEmpty(); }
    bool operator==(const QueueRow&) const = default;
};

// The saved queue, "qxs_fronta.dat" in the data folder.
QString queueFilePath();

// ---- qxs_fronta.dat ----
// One line per non-empty row, in row order: the find text and the replace text, each as an RTF
// document in Base64, joined by ","; CR LF after every line; no header.
QByteArray queueFileContent(const QList<QueueRow>& rows);

// Writes the queue file so that a failed write keeps the old file whole; false with the reason.
bool writeQueueFile(const QString& path, const QList<QueueRow>& rows, QString* errorText = nullptr);

struct QueueFileRead {
    bool exists = false;
    bool readable = false; // opened and not empty
    // Row k comes from line k: a line without "," gives an empty row.
    QList<QueueRow> rows;
    // 0-based lines with a field that is no Base64; such a field gives an empty text.
    QList<int> undecodable;
};
QueueFileRead readQueueFile(const QString& path);

// ---- CSV import ----
// The lines of an imported CSV file: decoded by its byte-order mark (UTF-8, UTF-16 LE or BE),
// otherwise in the ANSI code page. Lines end at CR LF, LF or CR; the last line break starts no
// further line. Nothing when the file cannot be read.
std::optional<QStringList> readCsvLines(const QString& path);
QStringList csvLinesOf(const QByteArray& bytes);

struct CsvImport {
    QList<QueueRow> rows;
    // The 0-based line that holds no ";": the import stopped there, and `rows` ends with that
    // line's row, empty.
    std::optional<int> stoppedAt;
};
// Row i from line i, its first two fields as plain texts (fields after the second are ignored).
CsvImport queueRowsFromCsv(const QStringList& lines);

} // namespace quorvex::settings
