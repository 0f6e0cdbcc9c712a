#pragma once

#include "core/StyledText.h"
#include "engine/ReplaceTypes.h"

namespace quorvex::engine {

// The normal colour of a find text; characters in the editor's default colour count as it too.
constexpr Rgb kNormalFindColour{255, 255, 0};

// The colour of the marker of special-definition kind 1-9 (any other kind: the normal colour).
Rgb markerColour(int kind);

// The kind whose marker has exactly this colour, 0 for any other colour.
int kindOfColour(Rgb colour);

// The special definition a find text carries: the first character not in the normal colour is
// the marker. Its position is 1-based with every line break counted as two characters (CR LF);
// a marker in a colour of no kind gives kind 0 with its position. No marker gives {0, 0}.
SpecialDefinition readSpecialDefinition(const StyledText& findText);

} // namespace quorvex::engine
