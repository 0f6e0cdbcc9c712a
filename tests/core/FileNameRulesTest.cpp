/*
 * Checks the rules that rename files. A find text, in which each ? stands for any one character,
 * is replaced in the name part of a path. The replace text may hold tags such as <01>, which
 * become counters. kRuleCases feeds lists of paths through ChangeName with one counter list from
 * BuildCounters. The other tests cover the counting, wildcard and numbering helpers, which new
 * names are unsafe, the input checks, and the preview TFilenamePreview computes from the same
 * rule.
 */
#include "filenames/NameRules.h"
#include "filenames/TFilenamePreview.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvex::filenames;

namespace {

// Converts the UTF-8 literals of the cases into QString; many of them hold non-ASCII letters.
QString u8(const char* text) { return QString::fromUtf8(text); }

// One case of kRuleCases. The what text labels a failure, and paths and expected are paired by
// index.
struct RuleCase {
    const char* what;
    const char* find;
    const char* replace;
    bool caseSensitive;
    bool onlyOnce;
    std::vector<const char*> paths;    // renamed one after another with one set of counters
    std::vector<const char*> expected; // the new paths
};

// Each case runs the paths through one rule in order, as the preview and the rename both do.
const RuleCase kRuleCases[] = {
    {"numbers advance only for names that hold the find text", ".txt", "<01>.txt", true, false,
     {"/d/a.txt", "/d/b.jpg", "/d/c.txt"}, {"/d/a01.txt", "/d/b.jpg", "/d/c02.txt"}},
    {"question marks stand for any character", "IMG_????", "foto_<1>", true, false,
     {"/d/IMG_0001.jpg", "/d/IMG_0002.jpg", "/d/IMG_1.j"}, {"/d/foto_1.jpg", "/d/foto_2.jpg", "/d/IMG_1.j"}},
    {"a negative tag counts up through zero", "x", "<-1>", true, false,
     {"/d/x.a", "/d/x.b", "/d/x.c", "/d/x.d"}, {"/d/-1.a", "/d/0.b", "/d/1.c", "/d/2.d"}},
    {"padding is the number of digits written", "f", "<002>", true, false, {"/d/f1", "/d/f2"}, {"/d/0021", "/d/0032"}},
    {"a padded tag grows past its digits", "f", "<9>", true, false, {"/d/f", "/d/f"}, {"/d/9", "/d/10"}},
    {"with ? only ASCII letters fold: Č? misses č", "Č?", "X", false, false, {"/d/čr.txt", "/d/ČR.txt"}, {"/d/čr.txt", "/d/X.txt"}},
    {"without ? letters fold by their upper case: ČR meets čr", "ČR", "X", false, false, {"/d/čr.txt"}, {"/d/X.txt"}},
    {"case is kept when it must match", "čr", "X", true, false, {"/d/ČR.txt", "/d/čr.txt"}, {"/d/ČR.txt", "/d/X.txt"}},
    {"ß never becomes SS", "SS", "x", false, false, {"/d/ß.txt", "/d/ss.txt"}, {"/d/ß.txt", "/d/x.txt"}},
    {"with ? the unmatched part keeps its case", "b?", "_", false, false, {"/d/ABCD"}, {"/d/A_D"}},
    {"jen jednou replaces the first occurrence", "a", "b", true, true, {"/d/aaa.txt"}, {"/d/baa.txt"}},
    {"every occurrence without jen jednou", "a", "b", true, false, {"/d/aaa.txt"}, {"/d/bbb.txt"}},
    {"occurrences do not overlap", "aa", "b", true, false, {"/d/aaaaa"}, {"/d/bba"}},
    {"one number per file, in every occurrence", "a", "<1>", true, false, {"/d/a-a", "/d/a"}, {"/d/1-1", "/d/2"}},
    {"equal texts without case give the text's case", "abc", "ABC", false, false, {"/d/xAbC.txt"}, {"/d/xABC.txt"}},
    {"a folder holding the find text keeps its name", "abc", "x", true, false, {"/abc/abc.d/abc.txt"}, {"/abc/abc.d/x.txt"}},
    {"the extension is part of the name", "txt", "md", true, false, {"/d/t.txt"}, {"/d/t.md"}},
};

} // namespace

TEST(FileNameRules, NewNamesOfAListUnderOneRule) {
    for (const RuleCase& c : kRuleCases) {
        const NameRule rule{u8(c.find), u8(c.replace), c.caseSensitive, c.onlyOnce};
        QList<TCounter> counters = BuildCounters(rule.replace);
        for (std::size_t i = 0; i < c.paths.size(); ++i)
            EXPECT_EQ(ChangeName(rule, u8(c.paths[i]), counters).newPath, u8(c.expected[i])) << c.what << " #" << i;
    }
}

// MatchCount gives 1 for aaa.txt when only the first occurrence counts, 3 otherwise, and 0 for an
// empty find text. In aXaYa both patterns find aX and aY; the closing a has no character left for
// the ?.
TEST(FileNameRules, CountsAndWildcardPrimitives) {
    EXPECT_EQ(MatchCount({u8("a"), u8("b"), true, true}, u8("aaa.txt")), 1);
    EXPECT_EQ(MatchCount({u8("a"), u8("b"), true, false}, u8("aaa.txt")), 3);
    EXPECT_EQ(MatchCount({QString(), u8("b"), true, false}, u8("aaa.txt")), 0);
    EXPECT_EQ(WildcardCount(u8("a?"), u8("aXaYa"), false), 2);
    EXPECT_EQ(WildcardCount(u8("A?"), u8("aXaYa"), true), 2);
    // Positions here count from 1. At 2 the pattern meets bc; from 3 the ? would need a fourth
    // character; 0 lies before the text.
    EXPECT_TRUE(WildcardMatchAt(u8("b?"), u8("abc"), 2));
    EXPECT_FALSE(WildcardMatchAt(u8("b?"), u8("abc"), 3)); // would run past the end
    EXPECT_FALSE(WildcardMatchAt(u8("b?"), u8("abc"), 0));
    // An empty pattern leaves the text as it is. With the options given, only aX, the first match
    // of a? in aXaY, is replaced.
    EXPECT_EQ(WildcardReplace(u8("abc"), QString(), u8("x"), {}), u8("abc"));
    EXPECT_EQ(WildcardReplace(u8("aXaY"), u8("a?"), u8("-"), {false, false}), u8("-aY"));
}

// BuildCounters makes a counter only for a tag that holds a number, so <a> is skipped and three
// counters come in order of appearance. A counter's padding is the count of its digits, without
// the minus. Each ApplyNumbering writes every counter and then advances it, so the second call
// gives 2, 003 and -2. FormatCounter puts the sign before the padded digits and writes the lowest
// qint64 in full.
TEST(FileNameRules, NumberingTags) {
    QList<TCounter> counters = BuildCounters(u8("<a><1>x<002><-3>"));
    ASSERT_EQ(counters.size(), 3);
    EXPECT_EQ(counters[0].Tag, u8("<1>"));
    EXPECT_EQ(counters[2].CurrentValue, -3);
    EXPECT_EQ(counters[2].PaddingLength, 1);
    EXPECT_EQ(ApplyNumbering(u8("<a><1>x<002><-3>"), counters), u8("<a>1x002-3"));
    EXPECT_EQ(ApplyNumbering(u8("<a><1>x<002><-3>"), counters), u8("<a>2x003-2"));
    EXPECT_EQ(FormatCounter(-7, 3), u8("-007"));
    EXPECT_EQ(FormatCounter(std::numeric_limits<qint64>::min(), 1), u8("-9223372036854775808"));

    // Past 32 bits the numbers go on; at the 64-bit top they stay instead of wrapping.
    QList<TCounter> big = BuildCounters(u8("<4294967296>"));
    EXPECT_EQ(ApplyNumbering(u8("<4294967296>"), big), u8("4294967296"));
    EXPECT_EQ(ApplyNumbering(u8("<4294967296>"), big), u8("4294967297"));
    QList<TCounter> top = BuildCounters(u8("<99999999999999999999>"));
    // The 20-digit start value lies above the qint64 range and is held at its top. Written with 20
    // digits, it gets a leading zero, and the second call shows it no longer advances.
    EXPECT_EQ(ApplyNumbering(u8("<99999999999999999999>"), top), u8("09223372036854775807"));
    EXPECT_EQ(ApplyNumbering(u8("<99999999999999999999>"), top), u8("09223372036854775807"));
}

// A new name is unsafe when it is empty, . or .., or when it holds a slash; three dots make an
// ordinary name. For example, replacing a by x/ in /d/a.txt gives x/.txt.
TEST(FileNameRules, NamesThatWouldLeaveTheFolderAreUnsafe) {
    struct Case {
        const char* find;
        const char* replace;
        bool safe;
    } cases[] = {{"a.txt", "", false}, {"a.txt", ".", false}, {"a.txt", "..", false},
                 {"a", "x/", false}, {"a", "../", false}, {"a", "b", true}, {"a.txt", "...", true}};
    for (const Case& c : cases) {
        // None of these replace texts holds a tag, so an empty counter list is enough.
        QList<TCounter> counters;
        const NameChange change = ChangeName({u8(c.find), u8(c.replace), true, false}, u8("/d/a.txt"), counters);
        EXPECT_EQ(change.safe, c.safe) << c.find << " -> " << c.replace;
    }
}

// The find text refuses backslash, slash, colon, asterisk, quote, < , > and |, but allows ? as its
// wildcard. The replace text refuses ? as well, and every < must open a whole tag of digits with
// at most a leading minus. A > on its own passes.
TEST(FileNameRules, InputChecks) {
    for (const char* bad : {"a\\b", "a/b", "c:", "*", "\"", "<", ">", "|"}) EXPECT_TRUE(FindTextInvalid(u8(bad))) << bad;
    for (const char* good : {"IMG_????", "abc", "ž"}) EXPECT_FALSE(FindTextInvalid(u8(good))) << good;
    for (const char* bad : {"a\\b", "a/b", "c:", "*", "?", "\"", "|", "<a", "<", "<12", "<-x>", "<->"})
        EXPECT_TRUE(ReplaceTextInvalid(u8(bad))) << bad;
    for (const char* good : {"<12>", "x<-3>y", "foto_<1>", ">", "a>b"}) EXPECT_FALSE(ReplaceTextInvalid(u8(good))) << good;
}

// An entry may carry an encoding name and a tab before its path, and oldPaths holds only the path.
// The counter runs across the whole list, so /d/.txt, the third name with .txt, becomes 03.txt.
// changed counts the three paths that differ.
TEST(FileNamePreview, ShowsTheNamesTheRenameGives) {
    PreviewInput input;
    input.entries = {u8("UTF-8\t/d/a.txt"), u8("/d/b.jpg"), u8("windows-1250\t/d/c.txt"), u8("/d/.txt")};
    input.encodingDisplay = true;
    input.rule = {u8(".txt"), u8("<01>.txt"), true, false};
    auto result = TFilenamePreview::compute(input);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->oldPaths, QStringList({u8("/d/a.txt"), u8("/d/b.jpg"), u8("/d/c.txt"), u8("/d/.txt")}));
    EXPECT_EQ(result->newPaths, QStringList({u8("/d/a01.txt"), u8("/d/b.jpg"), u8("/d/c02.txt"), u8("/d/03.txt")}));
    EXPECT_EQ(result->changed, 3);

    input.rule = {u8(".txt"), QString(), true, false}; // "/d/.txt" would lose its whole name
    result = TFilenamePreview::compute(input);
    ASSERT_TRUE(result);
    // With an empty replace text the fourth name would be empty. It is flagged unsafe and left out
    // of changed, which drops to 2.
    EXPECT_EQ(result->unsafe, QVector<bool>({false, false, false, true}));
    EXPECT_EQ(result->changed, 2);

    // compute gives no result for an empty find text or an empty list.
    input.rule.find.clear();
    EXPECT_FALSE(TFilenamePreview::compute(input)); // an empty find text shows nothing
    input.rule.find = u8("a");
    input.entries.clear();
    EXPECT_FALSE(TFilenamePreview::compute(input));
}
