/*
 * Checks ContentReplacer, which takes a file's raw bytes and a ReadEncoding, counts the
 * occurrences of a needle and, in write mode, returns new bytes in the same encoding with the
 * replacement applied. A table of cases covers each encoding with and without a mark, case
 * folding, first-only against replace-all, and empty or hitless input, and further tests feed
 * bytes the encoding cannot read. Seeded random rounds compare the replacer, plain and ignoring
 * case, with a search of the decoded QString. TextMatcher's upper-case table and its long-text
 * scan are checked against a plain unit-by-unit comparison.
 */
#include "encoding/EncodingChoices.h"
#include "encoding/EncodingDetection.h"
#include "encoding/TextEncoding.h"
#include "engine/ContentReplacer.h"
#include "engine/FoldedByteSearch.h"
#include "engine/TextMatcher.h"
#include "support/EnvScope.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace quorvex::engine;
using namespace quorvex::encoding;

namespace {

// Bundles an encoding, its tag and the count of leading mark bytes; the cases pass 3 with a UTF-8
// mark and 2 with a UTF-16 mark, and their expected bytes keep that prefix untouched.
ReadEncoding readAs(const TextEncoding& e, const char* tag, int preamble = 0) { return {&e, QString::fromLatin1(tag), preamble}; }

QByteArray utf16le(const QString& s) { return TextEncoding::utf16LE().encode(s); }

struct Case {
    const char* name;
    QByteArray file;
    ReadEncoding read;
    QString from, to;
    ReplaceFlags flags;
    // The total found, which stays the full count even when the flags replace only the first hit:
    // the "first only counts all" case expects 5 with one change.
    qint64 hits;
    QByteArray expected; // empty: nothing written
};

} // namespace

TEST(ContentReplacer, CountsAndReplacesInEveryEncoding) {
    // The ANSI cases below are written as windows-1250 bytes, so the code page variable is set for
    // the length of this scope.
    quorvex::test::EnvScope cp("QUORVEX_ANSI_CODEPAGE", "windows-1250");
    const ReplaceFlags all = rfReplaceAll;
    const ReplaceFlags allNoCase = rfReplaceAll | rfIgnoreCase;
    // Notable rows: "aaaa" with "aa" gives 2, so a search resumes after a whole hit; a needle the
    // code page cannot hold gives 0 hits and no write rather than a decode error; an empty file
    // gives 0 hits and no write.
    const Case cases[] = {
        {"utf8 bom kept", "\xEF\xBB\xBFp\xC5\x99\xC3\xADklad p\xC5\x99\xC3\xADklad", readAs(TextEncoding::utf8(), "UTF8", 3),
         QStringLiteral("příklad"), QStringLiteral("vzor"), all, 2, "\xEF\xBB\xBFvzor vzor"},
        {"utf8 without bom", "a\xC5\x99" "b", readAs(TextEncoding::utf8NoBom(), "UTF-8N"), QStringLiteral("ř"),
         QStringLiteral("rz"), all, 1, "arzb"},
        {"ansi 1250", "\xF8\xEC\x9A", readAs(TextEncoding::ansi(), "ANSI"), QStringLiteral("ě"), QStringLiteral("ř"), all, 1,
         "\xF8\xF8\x9A"},
        {"ansi needle outside the code page", "abc", readAs(TextEncoding::ansi(), "ANSI"), QStringLiteral("a\u4E00"),
         QStringLiteral("x"), all, 0, ""},
        {"utf16le bom kept", QByteArray("\xFF\xFE", 2) + utf16le(QStringLiteral("kočka kočka")),
         readAs(TextEncoding::utf16LE(), "unicode", 2), QStringLiteral("kočka"), QStringLiteral("pes"), all, 2,
         QByteArray("\xFF\xFE", 2) + utf16le(QStringLiteral("pes pes"))},
        {"utf16be", QByteArray("\xFE\xFF\x00" "a\x00" "b", 6), readAs(TextEncoding::utf16BE(), "unicodeBE", 2),
         QStringLiteral("b"), QStringLiteral("c"), all, 1, QByteArray("\xFE\xFF\x00" "a\x00" "c", 6)},
        {"no overlap", "aaaa", readAs(TextEncoding::ansi(), "ANSI"), QStringLiteral("aa"), QStringLiteral("b"), all, 2, "bb"},
        {"first only counts all", "x.x.x.x.x", readAs(TextEncoding::utf8NoBom(), "UTF-8N"), QStringLiteral("x"),
         QStringLiteral("y"), 0, 5, "y.x.x.x.x"},
        {"case ignored", "abc Abc ABC", readAs(TextEncoding::utf8NoBom(), "UTF-8N"), QStringLiteral("ABC"),
         QStringLiteral("-"), allNoCase, 3, "- - -"},
        {"case kept", "abc Abc ABC", readAs(TextEncoding::utf8NoBom(), "UTF-8N"), QStringLiteral("ABC"),
         QStringLiteral("-"), all, 1, "abc Abc -"},
        {"czech upper case", "\xC5\x98" "EKA \xC5\x99" "eka", readAs(TextEncoding::utf8NoBom(), "UTF-8N"),
         QStringLiteral("řeka"), QStringLiteral("x"), allNoCase, 2, "x x"},
        {"ansi ignoring case", "Ab ab", readAs(TextEncoding::ansi(), "ANSI"), QStringLiteral("aB"), QStringLiteral("c"),
         allNoCase | 0, 2, "c c"},
        {"empty file", "", readAs(TextEncoding::utf8NoBom(), "UTF-8N"), QStringLiteral("a"), QStringLiteral("b"), all, 0, ""},
        {"nothing found", "hello", readAs(TextEncoding::utf8NoBom(), "UTF-8N"), QStringLiteral("x"), QStringLiteral("y"),
         all, 0, ""},
        {"longer replacement with line break", "a;b", readAs(TextEncoding::ansi(), "ANSI"), QStringLiteral(";"),
         QStringLiteral("\r\n"), all, 1, "a\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One replacer serves both runs of each case, so a write run must leave it counting the
        // same on the only-show run that follows.
        ContentReplacer replacer(c.from, c.to, c.flags);
        const ContentReplaceResult r = replacer.run(c.file, c.read, true);
        EXPECT_FALSE(r.decodeError);
        EXPECT_EQ(r.hits, c.hits);
        // A write is reported exactly when the expected bytes are non-empty, so a run with zero
        // hits must not claim a rewrite.
        EXPECT_EQ(r.rewrite, !c.expected.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(r.newBytes, c.expected);
        }
        // Only-show counts the same and builds nothing.
        const ContentReplaceResult shown = replacer.run(c.file, c.read, false);
        EXPECT_EQ(shown.hits, c.hits);
        EXPECT_FALSE(shown.rewrite);
    }
}

TEST(ContentReplacer, BytesTheEncodingCannotReadLeaveTheFileAlone) {
    const ReadEncoding utf8n = readAs(TextEncoding::utf8NoBom(), "UTF-8N");
    // The two middle bytes are not valid UTF-8, and a hit sits on each side of them.
    const QByteArray bad = "hit \xC3\x28 hit";
    {
        ContentReplacer all(QStringLiteral("hit"), QStringLiteral("x"), rfReplaceAll);
        // With replace-all the bad bytes end the run with a decode error, zero hits and no
        // rewrite, although a hit lies before them.
        const ContentReplaceResult r = all.run(bad, utf8n, true);
        EXPECT_TRUE(r.decodeError);
        EXPECT_EQ(r.hits, 0);
        EXPECT_FALSE(r.rewrite);
    }
    {
        // Only the first occurrence, found before the bad bytes: they are carried over unchanged.
        ContentReplacer first(QStringLiteral("hit"), QStringLiteral("x"), 0);
        const ContentReplaceResult r = first.run(bad, utf8n, true);
        EXPECT_FALSE(r.decodeError);
        // The count is 1 although a second hit follows the bad bytes, unlike valid text, where
        // first-only still counts every hit.
        EXPECT_EQ(r.hits, 1);
        EXPECT_EQ(r.newBytes, QByteArray("x \xC3\x28 hit"));
    }
    {
        // With no hit to stop at, the bad bytes are reached and reported as a decode error, and so
        // is a multi-byte sequence cut off by the end of the data.
        ContentReplacer none(QStringLiteral("zzz"), QStringLiteral("x"), 0);
        EXPECT_TRUE(none.run(bad, utf8n, true).decodeError);
        EXPECT_TRUE(none.run("ok \xE2\x82", utf8n, true).decodeError) << "a sequence cut off at the end";
    }
    {
        ContentReplacer odd(QStringLiteral("a"), QStringLiteral("b"), rfReplaceAll);
        // Three bytes are one UTF-16 unit plus a single leftover byte.
        EXPECT_TRUE(odd.run(QByteArray("a\0a", 3), readAs(TextEncoding::utf16LE(), "unicode"), true).decodeError)
            << "a lone last byte of UTF-16";
    }
}

// The direct byte search must give exactly what searching the decoded text gives.
TEST(ContentReplacer, ByteSearchAgreesWithTextSearch) {
    // The emoji takes two UTF-16 units and four UTF-8 bytes, and ř takes two bytes, so needles and
    // hits straddle multi-byte characters as well as CR and LF.
    const QStringList alphabet = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" "), QStringLiteral("ř"),
                                  QStringLiteral("😀"), QStringLiteral("\r"), QStringLiteral("\n")};
    QRandomGenerator rng(1234);
    auto randomText = [&](int maxLen) {
        QString s;
        const int n = static_cast<int>(rng.bounded(maxLen + 1));
        for (int i = 0; i < n; ++i)
            s += alphabet.at(static_cast<int>(rng.bounded(static_cast<int>(alphabet.size()))));
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(40);
        QString needle = randomText(3);
        // An empty needle would hang the reference loop, because indexOf of an empty string from
        // position at returns at again.
        if (needle.isEmpty())
            needle = QStringLiteral("a");
        const QString replacement = randomText(3);
        const bool all = rng.bounded(2) == 0;

        // Expected: plain non-overlapping search on the text.
        QString expected;
        qsizetype hits = 0, pos = 0;
        bool replacedOne = false;
        // The reference search resumes after each whole hit, so hits never overlap: text "aaa"
        // with needle "aa" gives one hit at 0 and then finds nothing from 2.
        for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size())) {
            ++hits;
            expected += text.mid(pos, at - pos);
            // The first hit is always replaced and later ones only with replace-all, yet every hit
            // is counted.
            expected += (all || !replacedOne) ? replacement : needle;
            replacedOne = true;
            pos = at + needle.size();
        }
        expected += text.mid(pos);

        ContentReplacer replacer(needle, replacement, all ? ReplaceFlags(rfReplaceAll) : ReplaceFlags(0));
        const ContentReplaceResult r = replacer.run(text.toUtf8(), readAs(TextEncoding::utf8NoBom(), "UTF-8N"), true);
        ASSERT_EQ(r.hits, hits) << text.toStdString() << " / " << needle.toStdString();
        // With no hits nothing is built, so the bytes are compared only when something was found.
        if (hits > 0) {
            ASSERT_EQ(QString::fromUtf8(r.newBytes), expected) << text.toStdString();
        }
    }
}

TEST(TextMatcher, UpperCaseFormsOfSingleCodeUnits) {
    // The table is indexed by a UTF-16 code unit and gives that unit's upper case when it is a
    // single unit, otherwise the unit itself.
    const char16_t* upper = upperCaseTable();
    EXPECT_EQ(upper[u'a'], u'A');
    EXPECT_EQ(upper[u'ř'], u'Ř');
    EXPECT_EQ(upper[u'ß'], u'ß') << "no single-unit upper case";
    EXPECT_EQ(upper[0xD83D], 0xD83D) << "surrogates stay";

    // Dotless i has I as its upper case, so "I" finds it when case is ignored.
    TextMatcher matcher(QStringLiteral("I"), true);
    std::vector<qsizetype> hits;
    EXPECT_EQ(matcher.findAll(QStringLiteral("ı i I x"), hits), 3);
    // Long texts go through the vector scan; hits at every offset must still be found.
    QString longText(1000, u'.');
    for (int i = 3; i < 1000; i += 37)
        longText[i] = (i % 2) ? u'i' : u'I';
    EXPECT_EQ(matcher.findAll(longText, hits), 27);
    EXPECT_EQ(hits.front(), 3);
}

// The vector scan against a plain reference, ignoring case, on texts long enough to use it.
TEST(TextMatcher, IgnoringCaseAgreesWithPlainComparison) {
    // Includes ı, whose upper case is I, and ř with Ř, so different units fold together.
    const QString letters = QStringLiteral("aAiIıřŘ.");
    const char16_t* upper = upperCaseTable();
    QRandomGenerator rng(99);
    std::vector<qsizetype> hits;
    for (int round = 0; round < 2000; ++round) {
        QString text, needle;
        for (int i = 0, n = static_cast<int>(rng.bounded(60)); i < n; ++i)
            text += letters.at(static_cast<int>(rng.bounded(static_cast<int>(letters.size()))));
        for (int i = 0, n = 1 + static_cast<int>(rng.bounded(3)); i < n; ++i)
            needle += letters.at(static_cast<int>(rng.bounded(static_cast<int>(letters.size()))));
        std::vector<qsizetype> expected;
        // The reference compares upper-case forms unit by unit and, after a hit, skips the
        // needle's length so hits do not overlap.
        for (qsizetype i = 0; i + needle.size() <= text.size();) {
            bool same = true;
            for (qsizetype j = 0; j < needle.size() && same; ++j)
                same = upper[text.at(i + j).unicode()] == upper[needle.at(j).unicode()];
            if (same) {
                expected.push_back(i);
                i += needle.size();
            } else {
                ++i;
            }
        }
        // The same vector is passed every round, so findAll must replace its earlier content, not
        // append to it.
        TextMatcher(needle, true).findAll(text, hits);
        ASSERT_EQ(hits, expected) << text.toStdString() << " / " << needle.toStdString();
    }
}

// Ignoring case, UTF-8 and single-byte files are searched in their bytes; the hits and the new
// content must be exactly those of searching the decoded text, also where the case forms differ
// in length (ı is two bytes in UTF-8, I one) or several forms share an upper case (ſ, s, S).
TEST(ContentReplacer, FoldedByteSearchAgreesWithTextSearch) {
    quorvex::test::EnvScope cp("QUORVEX_ANSI_CODEPAGE", "windows-1250");
    struct Setup {
        const char* name;
        const TextEncoding& encoding;
        QStringList alphabet;
    };
    const Setup setups[] = {
        {"utf-8", TextEncoding::utf8NoBom(),
         {"a", "A", "i", "I", "ı", "s", "S", "ſ", "ř", "Ř", "ß", "😀", " ", "\n"}},
        {"ansi 1250", TextEncoding::ansi(), {"a", "A", "i", "I", "s", "S", "ř", "Ř", "š", "Š", "ß", " "}},
    };
    QRandomGenerator rng(777);
    std::vector<qsizetype> hits;
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        // Each of these letters, ß included, must start a needle that the folded byte search
        // accepts in both setups.
        for (const char* first : {"i", "S", "ř", "ß"})
            ASSERT_TRUE(FoldedByteSearch(QString::fromUtf8(first), setup.encoding).usable()) << first;
        auto randomText = [&](int maxLen, int minLen) {
            QString s;
            const int n = minLen + static_cast<int>(rng.bounded(maxLen - minLen + 1));
            for (int i = 0; i < n; ++i)
                s += setup.alphabet.at(static_cast<int>(rng.bounded(static_cast<int>(setup.alphabet.size()))));
            return s;
        };
        for (int round = 0; round < 3000; ++round) {
            const QString text = randomText(50, 0);
            const QString needle = randomText(3, 1);
            const QString replacement = randomText(2, 0);
            const bool all = rng.bounded(2) == 0;
            const ReplaceFlags flags = rfIgnoreCase | (all ? unsigned(rfReplaceAll) : 0u);

            TextMatcher matcher(needle, true);
            const qsizetype expectedHits = matcher.findAll(text, hits);
            // Without replace-all only the first hit changes, so 0 hits give 0 and more give 1.
            const qsizetype replaced = all ? expectedHits : std::min<qsizetype>(expectedHits, 1);
            // The expected bytes come from replaceHits over the decoded text and TextMatcher's
            // hits, encoded like the file.
            const QByteArray expected =
                setup.encoding.encode(replaceHits(text, hits, replaced, needle.size(), replacement));

            ContentReplacer replacer(needle, replacement, flags);
            const ContentReplaceResult r =
                replacer.run(setup.encoding.encode(text), readAs(setup.encoding, "X"), true);
            ASSERT_EQ(r.hits, expectedHits) << text.toStdString() << " / " << needle.toStdString();
            if (expectedHits > 0) {
                ASSERT_EQ(r.newBytes, expected) << text.toStdString() << " / " << needle.toStdString();
            }
        }
    }
}
