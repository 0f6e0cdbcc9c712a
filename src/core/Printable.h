#pragma once

#include <QString>

namespace quorvex {

// A text from outside (a file name, above all) as it may appear inside one log line: control
// characters are shown as escapes ("\r", "\n", "\t", "\x1b", "\u2028" ...), so that a name
// cannot split a line of the log or forge the next one. Other characters stay as they are.
QString printable(const QString& text);

} // namespace quorvex
