#pragma once

#include <QString>

namespace quorvex {

// A text in both interface languages: Czech first, English second. The caller picks one at the
// moment of use, so a text composed before a language switch still shows in the new language.
struct LocalText {
    QString cs;
    QString en;

    const QString& pick(bool english) const { return english ? en : cs; }
    bool operator==(const LocalText&) const = default;
};

} // namespace quorvex
