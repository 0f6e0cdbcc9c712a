#pragma once

#include <QValidator>

namespace quorvex::ui {

// A whole number from 1 up, or nothing, in a single-line edit: anything else is refused as it is
// typed or pasted (blanks around a pasted number are dropped). Leading zeros are taken off when
// the field is left; a field holding only zeros is then emptied.
class TNumberValidator : public QValidator {
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 9; // fits an int, and every text is shorter

    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace quorvex::ui
