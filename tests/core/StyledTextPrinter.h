#pragma once

#include "core/StyledText.h"

#include <ostream>

namespace quorvex {

// Failure messages show the text and its runs: [length colour bold]...
inline void PrintTo(const StyledText& t, std::ostream* os) {
    *os << '"' << t.text.toStdString() << "\" runs:";
    for (const StyleRun& r : t.runs) {
        *os << " [" << r.length;
        if (r.colour)
            *os << " rgb(" << int(r.colour->r) << ',' << int(r.colour->g) << ',' << int(r.colour->b) << ')';
        if (r.bold) *os << " bold";
        *os << ']';
    }
}

// A styled text from its parts.
struct Part {
    Part(QString t, std::optional<Rgb> c = std::nullopt, bool b = false)
        : text(std::move(t)), colour(c), bold(b) {}
    QString text;
    std::optional<Rgb> colour;
    bool bold = false;
};

inline StyledText styled(std::initializer_list<Part> parts) {
    StyledText t;
    for (const Part& p : parts)
        t.append(p.text, p.colour, p.bold);
    return t;
}

inline constexpr Rgb kYellow{255, 255, 0};

} // namespace quorvex
