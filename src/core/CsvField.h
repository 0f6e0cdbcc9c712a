#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvex {

// The CSV form the program's exports share: cells joined by ";", every line ended by CR LF, no
// header line.

// A cell as it stands in a line: in double quotes, with every double quote inside doubled, when
// it holds a blank, a control character, a double quote or ";"; otherwise unchanged (an empty
// cell stays empty).
QString csvField(const QString& cell);

// One line: the cells in their CSV form joined by ";", then CR LF.
QString csvLine(const QStringList& cells);

// All lines one after the other.
QString csvText(const QList<QStringList>& rows);

// The export file in `folder`: the first of qx_export1.csv, qx_export2.csv, ... that does not
// exist yet. The number stops at 9999; that name is returned even when it exists, so the
// newest export overwrites it.
QString numberedExportPath(const QString& folder);
inline constexpr int kLastExportNumber = 9999;

} // namespace quorvex
