#pragma once

#include <QStringView>

namespace quorvex {

// The spaces and TABs at the ends of the lines of `text` (any of CR LF, LF, CR ends a line),
// summed over all lines.
qsizetype trailingBlankCount(QStringView text);

} // namespace quorvex
