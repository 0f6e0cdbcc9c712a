#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvex {

// The CSV form the program's exports share: cells joined by ";", every line ended by CR LF, no
// header line.

// A cell as it stands in a line: in double quotes, with every double quote inside doubled, when
// it holds a blank, a control character, a double quote or ";"; otherwise unchanged (an empty
// cell stays empty). A cell that starts with "=", "+", "-", "@", TAB or CR gets a "'" in front
// first, so that a spreadsheet shows it as text instead of running it as a formula.
QString csvField(const QString& cell);

// One line: the cells in their CSV form joined by ";", then CR LF.
QString csvLine(const QStringList& cells);

// All lines one after the other.
QString csvText(const QList<QStringList>& rows);

// The first two fields of one line of an imported CSV file (a queue row: find text, replace
// text), or nothing when the line holds no ";". Fields are separated by ";"; a field with an odd
// number of double quotes goes on past the next ";"; a field of two or more characters that
// begins and ends with a double quote loses them, and each pair of double quotes inside becomes
// one. Missing fields are empty; fields after the second are ignored.
struct CsvPair {
    QString first;
    QString second;
    bool operator==(const CsvPair&) const = default;
};
std::optional<CsvPair> csvImportPair(const QString& line);

// The export file in `folder`: the first of qx_export1.csv, qx_export2.csv, ... that does not
// exist yet. The number stops at 9999; that name is returned even when it exists, so the
// newest export overwrites it.
QString numberedExportPath(const QString& folder);
inline constexpr int kLastExportNumber = 9999;

} // namespace quorvex
