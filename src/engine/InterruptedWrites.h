#pragma once

#include "core/LocalText.h"

#include <QList>
#include <QString>

namespace quorvex::engine {

// At start: puts back every file whose in-place write was cut short by a crash (from the journals
// left in the data folder) and returns the log lines that say so, one per file.
QList<LocalText> recoverInterruptedWrites(const QString& dataFolder);

} // namespace quorvex::engine
