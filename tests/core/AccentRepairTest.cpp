/*
 * Checks repairAccents, which joins a letter and the combining acute or caron after it into one
 * precomposed character, drops such a mark where nothing composes, and leaves other text alone. It
 * also checks accentRepairs, which gives the same change as a list of in-place edits. A table of
 * named cases runs through repairAccents, and each result must then show no loose mark to
 * holdsLooseAccent.
 */
#include "core/AccentRepair.h"

#include <gtest/gtest.h>

using quorvex::accentRepairs;
using quorvex::holdsLooseAccent;
using quorvex::repairAccents;

namespace {

// `name` labels a failing case, `typed` is the input and `repaired` is the expected output.
struct Case {
    const char* name;
    const char16_t* typed;
    const char16_t* repaired;
};

// u'\u0301' is the combining acute, u'\u030C' the combining caron.
constexpr Case kCases[] = {
    {"acute on a small letter", u"a\u0301", u"á"},
    {"acute on a capital", u"U\u0301", u"Ú"},
    {"caron on e keeps the Czech letter", u"e\u030C", u"ě"},
    {"caron on E", u"E\u030C", u"Ě"},
    {"acute on y", u"y\u0301", u"ý"},
    {"acute on Y", u"Y\u0301", u"Ý"},
    {"carons of the consonants", u"z\u030Cs\u030Cc\u030Cr\u030Cd\u030Ct\u030Cn\u030CN\u030C", u"žščřďťňŇ"},
    {"pair beyond the Czech letters", u"g\u0301u\u0308\u0301", u"ǵǘ"},
    {"mark on a letter that has no such form is dropped", u"q\u0301x", u"qx"},
    {"mark after a digit is dropped", u"1\u030C", u"1"},
    {"mark at the start is dropped", u"\u0301abc", u"abc"},
    {"mark on a precomposed letter is dropped", u"é\u0301", u"é"},
    {"second mark after a composed letter is dropped", u"a\u0301\u0301", u"á"},
    {"only the marks change", u"Dobr\u00FD den, z\u030Cluťoučky\u0301 ku\u030A\u0148", u"Dobrý den, žluťoučký ku\u030Aň"},
    {"several lines", u"e\u0301\nE\u0301\r\ni\u0301", u"é\nÉ\r\ní"},
    {"nothing to repair", u"abc", u"abc"},
};

// The repaired text must also be free of loose marks, so a result that merely kept a mark would
// fail even when it matched the table.
TEST(AccentRepair, ComposesWhatUnicodeComposesAndDropsTheRest) {
    for (const Case& c : kCases) {
        const QString typed = QString::fromUtf16(c.typed);
        EXPECT_EQ(repairAccents(typed), QString::fromUtf16(c.repaired)) << c.name;
        EXPECT_FALSE(holdsLooseAccent(repairAccents(typed))) << c.name;
    }
}

// In xa´y´ˇz the offsets are x0, a1, ´2, y3, ´4, ˇ5 and z6. Each edit names a start and a length
// in the original text, not in text already edited.
TEST(AccentRepair, EditsNameOnlyTheChangedCharacters) {
    // The editor applies the edits in place, so they must touch nothing else of the text.
    const QString typed = QString::fromUtf16(u"xa\u0301y\u0301\u030Cz");
    const QList<quorvex::AccentEdit> edits = accentRepairs(typed);
    ASSERT_EQ(edits.size(), 3);
    EXPECT_EQ(edits[0], (quorvex::AccentEdit{1, 2, QStringLiteral("á")}));
    EXPECT_EQ(edits[1], (quorvex::AccentEdit{3, 2, QStringLiteral("ý")}));
    // The caron after the composed ý cannot join it, so the edit only deletes that one character
    // at offset 5.
    EXPECT_EQ(edits[2], (quorvex::AccentEdit{5, 1, QString()}));
    EXPECT_FALSE(holdsLooseAccent(u"abc"));
    EXPECT_TRUE(holdsLooseAccent(u"a\u030C"));
}

} // namespace
