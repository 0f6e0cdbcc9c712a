#include "engine/MarkerColours.h"

#include <algorithm>
#include <array>

namespace quorvex::engine {

namespace {

constexpr std::array<Rgb, 9> kKindColours = {{
    {0, 128, 0},     // 1 green
    {0, 0, 255},     // 2 blue
    {128, 0, 128},   // 3 purple
    {128, 128, 0},   // 4 olive
    {255, 0, 255},   // 5 fuchsia
    {192, 192, 192}, // 6 silver
    {0, 128, 128},   // 7 teal
    {255, 0, 0},     // 8 red
    {128, 0, 0},     // 9 maroon
}};

} // namespace

Rgb markerColour(int kind) {
    if (kind < 1 || kind > int(kKindColours.size())) return kNormalFindColour;
    return kKindColours[size_t(kind - 1)];
}

int kindOfColour(Rgb colour) {
    for (size_t i = 0; i < kKindColours.size(); ++i)
        if (kKindColours[i] == colour) return int(i) + 1;
    return 0;
}

SpecialDefinition readSpecialDefinition(const StyledText& findText) {
    qsizetype index = 0;    // of the run's first character in the text
    qsizetype position = 1; // the same character counted with CR LF line breaks
    for (const StyleRun& run : findText.runs) {
        const Rgb colour = run.colour.value_or(kNormalFindColour);
        if (colour != kNormalFindColour && run.length > 0)
            return SpecialDefinition{kindOfColour(colour), int(position)};
        const qsizetype end = std::min(index + run.length, findText.text.size());
        for (; index < end; ++index)
            position += findText.text.at(index) == QLatin1Char('\n') ? 2 : 1;
    }
    return {};
}

} // namespace quorvex::engine
