#include "ui/specialdefs/NumberValidator.h"

#include <algorithm>

namespace quorvex::ui {

QValidator::State TNumberValidator::validate(QString& input, int& pos) const {
    const QString trimmed = input.trimmed();
    if (trimmed.size() != input.size()) {
        pos = int(std::min<qsizetype>(pos, trimmed.size()));
        input = trimmed;
    }
    if (input.isEmpty()) return Acceptable;
    if (input.size() > kMaxDigits) return Invalid;
    for (QChar c : input)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    // "0" or "007" may still become a number as the user types on; the field never keeps them.
    return input.at(0) == QLatin1Char('0') ? Intermediate : Acceptable;
}

void TNumberValidator::fixup(QString& input) const {
    qsizetype zeros = 0;
    while (zeros < input.size() && input.at(zeros) == QLatin1Char('0')) ++zeros;
    input.remove(0, zeros);
}

} // namespace quorvex::ui
