#pragma once

#include <QString>

namespace quorvex::platform {

// Whether an office application's automation ("Word.Application", "Excel.Application") can be
// used on this machine. On Linux that is LibreOffice run headless and driven through its
// Python bridge: Word needs its word processor, Excel its spreadsheet, both the bridge.
bool officeAutomationRegistered(const QString& progId);

// The LibreOffice program (soffice), or empty when it is not installed. QUORVEX_SOFFICE names
// another one (tests use it to play a missing or hanging office suite).
QString libreOfficeProgram();
// The Python interpreter that has LibreOffice's bridge ("uno"), or empty.
QString unoPython();

} // namespace quorvex::platform
