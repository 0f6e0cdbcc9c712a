#pragma once

#include <QByteArray>

namespace quorvex::platform {

// The 8-bit code page that stands for "ANSI" everywhere in the program (reading and writing
// ANSI files, qx.cfg, the backup header). QUORVEX_ANSI_CODEPAGE names it (for example
// "windows-1252"); when it is unset, or names no encoding this system knows, Windows-1250.
QByteArray ansiCodePageName();

// The code page used when nothing (valid) is configured.
inline constexpr const char* kDefaultAnsiCodePage = "windows-1250";

} // namespace quorvex::platform
