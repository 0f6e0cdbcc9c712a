#include "core/TrailingBlanks.h"

namespace quorvex {

qsizetype trailingBlankCount(QStringView text) {
    qsizetype total = 0;
    qsizetype run = 0; // blanks since the last other character of the line
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++run;
        } else {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) total += run;
            run = 0;
        }
    }
    return total + run;
}

} // namespace quorvex
