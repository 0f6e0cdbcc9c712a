/*
 * Tests `applySpecialKind`, which changes a `QString` with CRLF line breaks according to a
 * `KindItem` and returns a `KindOutcome` with the number of hits or an error. Items are built from
 * a find text in which "»" marks a position, and `with()` returns a changed copy, so one base item
 * can serve several cases. Table cases go through `runCases` with no ask callback. Error cases
 * must leave the text untouched. Ask-mode cases script the answers and record what was shown, then
 * check the text, the highlighted range and the hits.
 */
#include "engine/SpecialKinds.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quorvex::engine;

namespace {

// A find text with the marker "»" (its position is that of the "»").
KindItem item(int kind, const QString& findWithMarker, const QString& replace) {
    KindItem it;
    it.kind = kind;
    it.find = findWithMarker;
    // Stores the marker as one past its index. For "<b>»</b>" the index is 3, so `markerPos` is 4.
    // A find text without "»" gives -1 + 1 = 0.
    it.markerPos = static_cast<int>(findWithMarker.indexOf(u'»')) + 1;
    it.replace = replace;
    return it;
}

// `hits` is the count the outcome must report, not the number of places in `before` that hold the
// find text.
struct Case {
    const char* name;
    KindItem item;
    QString before;
    QString after;
    qint64 hits;
};

// Each case edits its own copy of `before`. The `nullptr` callback means nothing is asked. On
// failure the English error text is printed, and `SCOPED_TRACE` names the failing case.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.before;
        const KindOutcome outcome = applySpecialKind(text, c.item, nullptr);
        EXPECT_FALSE(outcome.error.has_value()) << (outcome.error ? outcome.error->en.toStdString() : "");
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(outcome.hits, c.hits);
    }
}

// The item is taken by value, so a variant such as `with(bold, ...)` leaves the shared base item
// as it was.
template <typename F>
KindItem with(KindItem it, F change) {
    change(it);
    return it;
}

} // namespace

TEST(SpecialKinds, UpToAndCountedCharactersAndMustNotFollow) {
    const KindItem bold = with(item(1, "<b>»</b>", "X"), [](KindItem& i) { i.parameters.upTo = "</b>"; });
    const KindItem id = with(item(2, "ID=»", "ID=***"), [](KindItem& i) { i.parameters.count = 3; });
    // Kind 3 with `mustNotFollow` "b" replaces "a" only where "b" does not come next.
    const KindItem notB = with(item(3, "a»", "R"), [](KindItem& i) { i.mustNotFollow = "b"; });
    // In "kind 3 folds only A-Z", "aB" is skipped because "B" folds to "b", and "Ac" matches
    // because "A" folds to "a". The "é" item does not match "É", because no folding happens
    // outside ASCII.
    runCases({
        {"kind 1 replaces from the text up to and with the closing text", bold, "a<b>bold</b>c", "aXc", 1},
        {"kind 1 goes on after each change", bold, "<b>1</b> <B>2</B>", "X X", 2},
        {"kind 1 without the closing text changes nothing", bold, "a<b>bold", "a<b>bold", 0},
        {"kind 1 whose closing text is not the text after the marker",
         with(bold, [](KindItem& i) { i.parameters.upTo = "</i>"; }), "<b>x</i>", "<b>x</i>", 0},
        {"kind 2 takes N characters", id, "ID=123;", "ID=***;", 1},
        {"kind 2 with the text after the marker that must follow", item(2, "ID=»;", "#"), "ID=12345; ID=1234567;",
         "# ID=1234567;", 1},
        {"kind 2 near the end takes what is there", id, "x ID=1", "x ID=***", 1},
        {"kind 3 skips hits the text follows", notB, "ab ac", "ab Rc", 1},
        {"kind 3 folds only A-Z", notB, "aB Ac", "aB Rc", 1},
        {"kind 3 with a non-ASCII letter is exact", with(item(3, "é»", "e"), [](KindItem& i) { i.mustNotFollow = "x"; }),
         "É é", "É e", 1},
        {"first only", with(notB, [](KindItem& i) { i.onlyFirst = true; }), "ac ac", "Rc ac", 1},
        {"case-sensitive", with(notB, [](KindItem& i) { i.caseSensitive = true; }), "Ac ac", "Ac Rc", 1},
    });
}

TEST(SpecialKinds, WholeLines) {
    // `includeLineBreak` makes kind 4 take the line's CRLF along with the line.
    const KindItem occurs = with(item(4, "x»", ""), [](KindItem& i) { i.parameters.includeLineBreak = true; });
    // Setting `lineOccurs` false turns kind 4 onto the lines that do not hold the find text.
    const KindItem absent = with(item(4, "x»", "-"), [](KindItem& i) { i.parameters.lineOccurs = false; });
    // Setting `copyBefore` false puts the changed copy of the line after the original instead of
    // before it.
    const KindItem after = with(item(7, "x»", "y"), [](KindItem& i) { i.parameters.copyBefore = false; });
    // The expected results pin down the edge cases. "a\r\nx\r\n" ends as "a\r\n\r\n", so one break
    // stays. With `lineOccurs` false and no line break taken, "x1\r\nother\r\nx2\r\n" loses its
    // final CRLF. In the kind 7 case, every "x" in the copy becomes "y" but "X" does not.
    runCases({
        {"kind 4 with its line break removes the lines", occurs, "keep\r\ndrop x\r\nkeep2\r\n", "keep\r\nkeep2\r\n",
         1},
        {"kind 4 keeps the break at the very end", occurs, "a\r\nx\r\n", "a\r\n\r\n", 1},
        {"kind 4 without the break empties the line", item(4, "x»", "[]"), "a\r\nbxb\r\nc", "a\r\n[]\r\nc", 1},
        {"kind 4 on the lines without the text drops the last break", absent, "x1\r\nother\r\nx2\r\n", "x1\r\n-\r\nx2", 1},
        {"kind 4 on the lines without the text, with their breaks",
         with(absent, [](KindItem& i) { i.parameters.includeLineBreak = true; }), "a\r\nx\r\nb", "-x\r\n-", 2},
        {"kind 4 with every line holding the text leaves the text", absent, "x\r\nx\r\n", "x\r\nx\r\n", 0},
        {"kind 7 after the line", after, "axb", "axb\r\nayb", 1},
        {"kind 7 before the line, every hit of the line in the copy", item(7, "x»", "y"), "1\r\nxx-X\r\n2",
         "1\r\nyy-y\r\nxx-X\r\n2", 1},
    });
}

TEST(SpecialKinds, StartEndAndNumberedLines) {
    const KindItem end = with(item(5, "»", "Z"), [](KindItem& i) { i.parameters.addAtStart = false; });
    const KindItem cut10 = with(item(6, "»", ""), [](KindItem& i) { i.parameters.removeCount = "10"; });
    const KindItem cut2 = with(item(6, "»", ""), [](KindItem& i) { i.parameters.removeCount = "2"; });
    const KindItem cut2End = with(cut2, [](KindItem& i) { i.parameters.removeAtStart = false; });
    // Builds a kind 9 item whose line numbers are strings. `l` is the line acted on and `m` is the
    // other line, which only some operations use.
    auto line = [](int op, const char* l, const char* m) {
        return with(item(9, "»", "new"), [&](KindItem& i) {
            i.parameters.lineOperation = op;
            i.parameters.lineNumber = l;
            i.parameters.otherLine = m;
        });
    };
    const QString five = "1\r\n2\r\n3\r\n4\r\n5\r\n";
    runCases({
        {"kind 5 at the start", item(5, "»", "Z"), "ab\r\n", "Zab\r\n", 1},
        {"kind 5 at the end comes after the last break", end, "ab\r\n", "ab\r\nZ", 1},
        {"kind 5 on an empty text", end, "", "Z", 1},
        {"kind 6 more than the text empties it", cut10, "abcde", "", 1},
        {"kind 6 on an empty text counts nothing", cut10, "", "", 0},
        {"kind 6 at the start", cut2, "abcdef", "cdef", 1},
        {"kind 6 at the end", cut2End, "abcdef", "abcd", 1},
        {"kind 6 counts a line break as two", cut2End, "ab\r\n", "ab", 1},
        {"kind 9 swaps", line(SwapWithLine, "1", "3"), five, "3\r\n2\r\n1\r\n4\r\n5\r\n", 1},
        {"kind 9 beyond the text does nothing", line(SwapWithLine, "7", "3"), five, five, 0},
        {"kind 9 with the other line beyond the text", line(CopyOtherLine, "1", "9"), five, five, 0},
        {"kind 9 copies line M", line(CopyOtherLine, "1", "3"), "a\r\nb\r\nc", "c\r\nb\r\nc", 1},
        {"kind 9 empty M is line 1", line(CopyOtherLine, "2", ""), "a\r\nb", "a\r\na", 1},
        {"kind 9 deletes", line(DeleteLine, "2", ""), "a\r\nb\r\nc\r\n", "a\r\nc\r\n", 1},
        {"kind 9 empties", line(EmptyLine, "1", ""), "a\r\nb", "\r\nb", 1},
        {"kind 9 puts the replace text", line(ReplaceWithText, "3", ""), "a\r\nb\r\nc", "a\r\nb\r\nnew", 1},
    });
}

TEST(SpecialKinds, RegularExpressions) {
    // Appends the marker after the whole pattern, so the marker sits at the end of the find text.
    auto re = [](const char* pattern, const char* replace) {
        return item(8, QString::fromUtf8(pattern) + u'»', QString::fromUtf8(replace));
    };
    // Unlike kind 3, the caseless regular expression folds "Ř" to match "ř". "//.*" stops before
    // the CR, so each line keeps its break. "^" matches at line starts only when `multiline` is
    // set.
    runCases({
        {"every match with the whole match in the replacement", re("[0-9]+", "<$0>"), "a1b22", "a<1>b<22>", 2},
        {"groups", re("(\\w+)@(\\w+)", "$2 at $1"), "joe@host", "host at joe", 1},
        {"caseless unless case-sensitive", re("b", "x"), "ABC", "AxC", 1},
        {"case-sensitive", with(re("b", "x"), [](KindItem& i) { i.caseSensitive = true; }), "ABC", "ABC", 0},
        {"caseless folds beyond ASCII", re("ř", "r"), "Ř", "r", 1},
        {"^ at the start only", re("^x", "y"), "x\r\nx", "y\r\nx", 1},
        {"multi-line", with(re("^x$", "y"), [](KindItem& i) { i.parameters.multiline = true; }), "x\r\nx", "y\r\ny", 2},
        {"a match to the end of the line keeps the line break", re("//.*", ""), "a // c\r\nb // d", "a \r\nb ", 2},
        {"first only", with(re("[0-9]", "#"), [](KindItem& i) { i.onlyFirst = true; }), "1 2", "# 2", 1},
        {"no match", re("z+", "y"), "abc", "abc", 0},
    });
}

TEST(SpecialKinds, DefinitionsThatCannotBeAppliedAreErrors) {
    struct Bad {
        const char* name;
        KindItem item;
        const char* reasonPart;
    } cases[] = {
        {"invalid pattern", item(8, "(ab»", "x"), "missing closing parenthesis"},
        {"reference to a group that is not there", item(8, "a»", "$7"), "unknown substring"},
        {"count that is not a number", with(item(6, "»", ""), [](KindItem& i) { i.parameters.removeCount = "1x"; }),
         "not a number"},
        {"empty count", with(item(6, "»", ""), [](KindItem& i) { i.parameters.removeCount = ""; }), "not a number"},
        {"empty line number", with(item(9, "»", ""), [](KindItem& i) { i.parameters.lineNumber = ""; }),
         "not a positive number"},
        {"line number zero", with(item(9, "»", ""), [](KindItem& i) { i.parameters.lineNumber = "0"; }),
         "not a positive number"},
        {"other line not a number", with(item(9, "»", ""), [](KindItem& i) {
             i.parameters.lineNumber = "1";
             i.parameters.otherLine = "two";
         }),
         "not a positive number"},
        {"marker first", item(3, "»a", "x"), "marker"},
    };
    // Every bad definition runs on the same two-line text. It must report the reason in English,
    // give a non-empty Czech text, count zero hits and leave the text unchanged.
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = "aaa\r\nbbb";
        const KindOutcome outcome = applySpecialKind(text, c.item, nullptr);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_TRUE(outcome.error->en.contains(QString::fromUtf8(c.reasonPart))) << outcome.error->en.toStdString();
        EXPECT_FALSE(outcome.error->cs.isEmpty());
        EXPECT_EQ(outcome.hits, 0);
        EXPECT_EQ(text, "aaa\r\nbbb") << "the text stays as it was";
    }
}

TEST(SpecialKinds, AskedChangesFollowTheAnswers) {
    // Records what the callback was shown: the current text and the highlighted range.
    struct Asked {
        QString text;
        qsizetype start, end;
    };
    auto scripted = [](std::vector<AskAnswer> answers, std::vector<Asked>& seen) {
        // Answers are handed out in order, and `Stop` comes once they run out. `n` lives in the
        // mutable lambda, and `seen` is captured by reference, so it must outlive the callback.
        return AskForChange([answers, &seen, n = size_t(0)](ChangingText& t, qsizetype s, qsizetype e) mutable {
            seen.push_back({t.current(), s, e});
            return n < answers.size() ? answers[n++] : AskAnswer::Stop;
        });
    };

    // Kind 3: Keep, Change, Keep - the text shown follows the change.
    {
        std::vector<Asked> seen;
        const AskForChange ask = scripted({AskAnswer::Keep, AskAnswer::Change, AskAnswer::Keep}, seen);
        KindItem it = with(item(3, "a»", "XY"), [](KindItem& i) { i.mustNotFollow = "b"; });
        QString text = "a1 a2 a3 ab";
        const KindOutcome outcome = applySpecialKind(text, it, &ask);
        EXPECT_EQ(text, "a1 XY2 a3 ab");
        EXPECT_EQ(outcome.hits, 1);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[2].text, "a1 XY2 a3 ab");
        // After "a2" became "XY2", the third hit is the "a" of "a3" at index 7, with an exclusive
        // end of 8. "ab" is never offered because "b" follows it.
        EXPECT_EQ(seen[2].start, 7);
        EXPECT_EQ(seen[2].end, 8);
    }
    // Kind 4 asks with the whole line highlighted; Keep goes on inside the same line.
    {
        std::vector<Asked> seen;
        const AskForChange ask = scripted({AskAnswer::Keep, AskAnswer::Change}, seen);
        QString text = "q\r\nx x\r\nz";
        // Kind 4 highlights "x x" as the range 3..6, the line without its CRLF. `Keep` on the
        // first "x" offers the second "x" in the same line, and `Change` replaces the whole line
        // with "L".
        applySpecialKind(text, item(4, "x»", "L"), &ask);
        EXPECT_EQ(text, "q\r\nL\r\nz");
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].start, 3);
        EXPECT_EQ(seen[0].end, 6);
    }
    // Regular expressions in ask mode: the replace text literally, later matches still offered,
    // a replacement the pattern matches again is not offered anew; Stop keeps what was changed.
    {
        std::vector<Asked> seen;
        const AskForChange ask = scripted({AskAnswer::Change, AskAnswer::Keep, AskAnswer::Change, AskAnswer::Stop}, seen);
        QString text = "1 2 3 4 5";
        // "1" becomes "$0$0", so "2" now starts at index 5. `Keep` leaves "2", `Change` turns "3"
        // into "$0$0" and `Stop` ends at "4". The "0" digits inside the inserted text are not
        // offered again.
        const KindOutcome outcome = applySpecialKind(text, item(8, "[0-9]»", "$0$0"), &ask);
        EXPECT_EQ(text, "$0$0 2 $0$0 4 5");
        EXPECT_EQ(outcome.hits, 2);
        EXPECT_EQ(outcome.endAnswer, AskAnswer::Stop);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[1].start, 5) << "positions are in the text as it stands after the first change";
    }
    // Kinds that never ask apply at once.
    {
        std::vector<Asked> seen;
        // With no answers this callback would say `Stop` at once, so the kind 5 change proves that
        // kind 5 never calls it.
        const AskForChange ask = scripted({}, seen);
        QString text = "abc";
        EXPECT_EQ(applySpecialKind(text, item(5, "»", ">"), &ask).hits, 1);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(text, ">abc");
    }
    // An edit in the dialog becomes the text the scan goes on with.
    {
        // On the first hit the text is reset to "EDITED a", and range 0..1 then replaces the "E".
        // The scan goes on in the new text and finds "a" at 7, which it changes without a further
        // reset, giving "bDITED b".
        const AskForChange ask = [](ChangingText& t, qsizetype, qsizetype) {
            if (t.current().startsWith("a"))
                t.reset("EDITED a");
            return AskAnswer::Change;
        };
        QString text = "a x";
        KindItem it = item(3, "a»", "b");
        it.mustNotFollow = "zzz";
        applySpecialKind(text, it, &ask);
        EXPECT_EQ(text, "bDITED b");
    }
}

TEST(SpecialKinds, LineBreaksAndPositions) {
    // A lone LF, a lone CR and the pair "\n\r" each become one CRLF, while an existing CRLF stays
    // as it is.
    EXPECT_EQ(widenLineBreaks(u"a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(widenLineBreaks(u"\r\n\r\n"), "\r\n\r\n");
    EXPECT_EQ(widenLineBreaks(u"\n\n"), "\r\n\r\n");
    // Converts a position that counts CRLF as two characters into one that counts it as one. 4,
    // just after "ab\r\n", maps to 3, and 8 maps to 6.
    EXPECT_EQ(richPosition(u"ab\r\ncd\r\ne", 0), 0);
    EXPECT_EQ(richPosition(u"ab\r\ncd\r\ne", 4), 3);
    EXPECT_EQ(richPosition(u"ab\r\ncd\r\ne", 8), 6);
    // Caseless matching folds only A-Z, so "éa" matches "éA" at 2 and not "Éé". An empty needle is
    // never found and returns -1.
    EXPECT_EQ(findAsciiFolded(u"xÉéA", u"éa", 0, false), 2);
    EXPECT_EQ(findAsciiFolded(u"xÉéA", u"é", 0, true), 2);
    EXPECT_EQ(findAsciiFolded(u"abc", u"", 0, false), -1);
}
