/*
 * Checks the nine marker kinds against their colours in both directions. It also checks
 * readSpecialDefinition, which finds the first character whose colour is neither the default nor
 * kYellow and gives its kind and position. A colour that belongs to no kind gives kind 0.
 */
#include "engine/MarkerColours.h"

#include "StyledTextPrinter.h"

#include <gtest/gtest.h>

using namespace quorvex;
using quorvex::engine::SpecialDefinition;

namespace {
const QString kMarker = QStringLiteral("\u00BB");
}

TEST(MarkerColours, KindsAndColoursMatchBothWays) {
    const Rgb colours[] = {{0, 128, 0},     {0, 0, 255},   {128, 0, 128}, {128, 128, 0}, {255, 0, 255},
                           {192, 192, 192}, {0, 128, 128}, {255, 0, 0},   {128, 0, 0}};
    // Kinds count from 1, so kind k has colours[k - 1].
    for (int kind = 1; kind <= 9; ++kind) {
        EXPECT_EQ(engine::markerColour(kind), colours[kind - 1]) << kind;
        EXPECT_EQ(engine::kindOfColour(colours[kind - 1]), kind);
    }
    EXPECT_EQ(engine::kindOfColour(engine::kNormalFindColour), 0);
    // A colour one step off a marker colour, and black, belong to no kind.
    EXPECT_EQ(engine::kindOfColour(Rgb{0, 128, 1}), 0);
    EXPECT_EQ(engine::kindOfColour(Rgb{0, 0, 0}), 0);
}

// markerPos counts from 1, and each line break takes two places as CR LF. In the after line breaks
// case, a is 1, the break 2 and 3, b 4 and the next break 5 and 6, so the marker is 7. A marker of
// no kind still gives its position; with no marker both values are 0.
TEST(MarkerColours, ReadsTheFirstCharacterOutsideTheNormalColour) {
    const Rgb green = engine::markerColour(1);
    const Rgb red = engine::markerColour(8);
    const struct {
        const char* name;
        StyledText text;
        SpecialDefinition expected;
    } cases[] = {
        {"empty", StyledText{}, {0, 0}},
        {"all yellow", styled({{QStringLiteral("ab\n\u00BB"), kYellow, true}}), {0, 0}},
        {"default colour counts as yellow",
         styled({{QStringLiteral("a"), kYellow}, {QStringLiteral("b\u00BB")}}),
         {0, 0}},
        {"at the start", styled({{kMarker, green, true}, {QStringLiteral("abc"), kYellow}}), {1, 1}},
        {"in the middle",
         styled({{QStringLiteral("ab"), kYellow},
                 {kMarker, engine::markerColour(2), true},
                 {QStringLiteral("c")}}),
         {2, 3}},
        // Each line break before the marker counts as CR LF.
        {"after line breaks",
         styled({{QStringLiteral("a\nb"), kYellow}, {QStringLiteral("\n")}, {kMarker, red, true}}),
         {8, 7}},
        {"marker is a line break",
         styled({{QStringLiteral("a\n"), kYellow}, {QStringLiteral("\n"), red}}),
         {8, 4}},
        {"colour alone makes the marker",
         styled({{QStringLiteral("x"), kYellow}, {QStringLiteral("y"), green}}),
         {1, 2}},
        {"first marker wins",
         styled({{kMarker, engine::markerColour(9), true}, {kMarker, green, true}}),
         {9, 1}},
        {"colour of no kind",
         styled({{QStringLiteral("ab\n"), kYellow}, {QStringLiteral("x"), Rgb{1, 2, 3}}}),
         {0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpecialDefinition d = engine::readSpecialDefinition(c.text);
        EXPECT_EQ(d.kind, c.expected.kind);
        EXPECT_EQ(d.markerPos, c.expected.markerPos);
    }
}
