#pragma once

#include "core/StyledText.h"

#include <QString>

#include <optional>

namespace quorvex::settings {

// Colours as qx.cfg stores them: a standard name such as "clGreen", else "$" and eight hex
// digits (00, blue, green, red).
QString colourToText(Rgb colour);
// Either notation, names without regard to case; nothing for anything else.
std::optional<Rgb> colourFromText(const QString& text);

} // namespace quorvex::settings
