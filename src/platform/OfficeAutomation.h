#pragma once

#include <QString>

namespace quorvex::platform {

// Whether an office application's automation object ("Word.Application", "Excel.Application")
// can be created on this machine. There is no such registry on Linux: the answer is always no,
// so DOC and XLS documents are offered no automation, as on a machine without Office.
bool officeAutomationRegistered(const QString& progId);

} // namespace quorvex::platform
