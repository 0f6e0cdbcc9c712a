/*
 * Checks StyledText, text with runs of colour and bold, and the RTF reader and writer that turn it
 * to and from bytes. wellFormed checks the invariant every result should keep: runs cover the text
 * exactly, none is empty, and no two neighbours are alike. The tests cover round trips, the exact
 * RTF the writer emits, and documents of other editors with code pages, fonts, Unicode escapes and
 * skipped destinations. They also cover input that is not RTF, and damaged or random input that
 * must still read into a well-formed result.
 */
#include "core/Rtf.h"

#include "StyledTextPrinter.h"
#include "core/StyledText.h"
#include "engine/MarkerColours.h"
#include "support/EnvScope.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quorvex;

namespace {

// The marker character placed between normal text in the marker cases.
const QString kMarker = QStringLiteral("\u00BB");
// A Czech sentence written as escapes, full of letters above 127.
const QString kCzech =
    QStringLiteral("P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl");
const QString kOutsideBmp = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600

// The runs cover the text exactly, without empty runs or equal neighbours.
::testing::AssertionResult wellFormed(const StyledText& t) {
    // Runs through all runs once, adding up their lengths.
    qsizetype sum = 0;
    for (qsizetype i = 0; i < t.runs.size(); ++i) {
        // A run of zero or negative length is an error even when the total still comes out right.
        if (t.runs[i].length <= 0) return ::testing::AssertionFailure() << "empty run " << i;
        // Neighbours with the same colour and bold should have been merged into one run.
        if (i > 0 && t.runs[i].colour == t.runs[i - 1].colour && t.runs[i].bold == t.runs[i - 1].bold)
            return ::testing::AssertionFailure() << "unmerged runs at " << i;
        sum += t.runs[i].length;
    }
    // The lengths must add up to the text size in UTF-16 units, so a character outside the BMP
    // takes two.
    if (sum != t.text.size())
        return ::testing::AssertionFailure() << "runs cover " << sum << " of " << t.text.size();
    return ::testing::AssertionSuccess();
}

// A QByteArrayView of a C string stops at the first NUL, so cases holding a NUL build their view
// with an explicit size instead.
StyledText read(const char* rtf) {
    return readRtf(QByteArrayView(rtf));
}

} // namespace

// plain turns CR LF, a lone CR and a lone LF into one LF each, so the closing LF CR gives two
// breaks. The text is one run with the default colour, not bold, and an empty text has no runs at
// all.
TEST(StyledText, PlainTextHasOneDefaultRunWithLfBreaks) {
    const StyledText t = StyledText::plain(QStringLiteral("a\r\nb\rc\nd\n\r"));
    EXPECT_EQ(t.text, QStringLiteral("a\nb\nc\nd\n\n"));
    ASSERT_EQ(t.runs.size(), 1);
    EXPECT_EQ(t.runs[0], (StyleRun{t.text.size(), std::nullopt, false}));
    EXPECT_TRUE(StyledText::plain(QString()).runs.isEmpty());
}

// append skips empty parts, whatever their style, and merges a part into the last run when colour
// and bold match. colourAt and boldAt give the default colour and false outside the text, both at
// its length and before its start.
TEST(StyledText, AppendMergesEqualStylesAndIgnoresEmptyParts) {
    StyledText t;
    t.append(u"ab", kYellow);
    t.append(u"", Rgb{1, 2, 3}, true);
    t.append(u"c", kYellow);
    t.append(u"d", kYellow, true);
    t.append(u"e");
    EXPECT_EQ(t.text, QStringLiteral("abcde"));
    EXPECT_EQ(t.runs, (QList<StyleRun>{{3, kYellow, false}, {1, kYellow, true}, {1, std::nullopt, false}}));
    EXPECT_EQ(t.colourAt(2), kYellow);
    EXPECT_TRUE(t.boldAt(3));
    EXPECT_FALSE(t.boldAt(4));
    EXPECT_EQ(t.colourAt(4), std::nullopt);
    EXPECT_EQ(t.colourAt(5), std::nullopt);
    EXPECT_FALSE(t.boldAt(-1));
}

// ---------------------------------------------------------------------------------------------
// Writing and reading back

TEST(Rtf, RoundTripKeepsTextColoursAndBold) {
    const Rgb red{255, 0, 0};
    std::vector<std::pair<const char*, StyledText>> cases = {
        {"empty", StyledText{}},
        {"plain", StyledText::plain(QStringLiteral("abc"))},
        {"trailing newline", styled({{QStringLiteral("abc\n"), kYellow}})},
        {"only newlines", StyledText::plain(QStringLiteral("\n\n"))},
        {"one newline", styled({{QStringLiteral("\n"), red, true}})},
        {"lines", styled({{QStringLiteral("line 1\nline 2\n\n  line 4"), kYellow}})},
        {"non-ASCII",
         styled({{kCzech + QStringLiteral(" \u20AC ") + kOutsideBmp + QStringLiteral(" \u00A0\uFFFF"),
                  kYellow}})},
        {"syntax characters", StyledText::plain(QStringLiteral("{\\}\\par \\'e8 \\u123? {\\rtf1 ;}"))},
        {"tabs and control characters", StyledText::plain(QStringLiteral("a\tb\t\t1\x01\x7F\r"))},
        // Text that starts with a letter, digit, blank or minus right after a control word.
        {"text after control words", styled({{QStringLiteral("x"), std::nullopt, true},
                                             {QStringLiteral("0"), std::nullopt, false},
                                             {QStringLiteral("-1"), red, false},
                                             {QStringLiteral(" 2"), std::nullopt, true},
                                             {QStringLiteral("\tb"), kYellow, true},
                                             {QStringLiteral("3"), kYellow}})},
        {"bold and colours in any order", styled({{QStringLiteral("a"), Rgb{0, 0, 0}},
                                                  {QStringLiteral("b"), std::nullopt},
                                                  {QStringLiteral("c"), Rgb{0, 0, 0}, true},
                                                  {QStringLiteral("d\n"), Rgb{1, 2, 3}, true},
                                                  {QStringLiteral("e"), Rgb{0, 0, 0}}})},
    };
    // One marker case per kind, so each marker colour passes through the colour table.
    for (int kind = 1; kind <= 9; ++kind) {
        const Rgb colour = engine::markerColour(kind);
        cases.emplace_back("marker", styled({{QStringLiteral("ab "), kYellow},
                                             {kMarker, colour, true},
                                             {QStringLiteral("\nc\u010D"), kYellow}}));
    }
    for (const auto& [name, original] : cases) {
        SCOPED_TRACE(name);
        // The original must keep the run invariant, or the comparison after reading could fail for
        // a reason of the test itself.
        ASSERT_TRUE(wellFormed(original));
        const QByteArray rtf = writeRtf(original);
        EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
        // Written RTF must be 7-bit text without NUL or DEL. With a signed char, any byte above
        // 127 is negative and fails c > 0, so every other character must go out as an escape.
        EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return c > 0 && c < 0x7F; }))
            << rtf.constData();
        // Equality covers text and runs, so colours and bold must come back on exactly the same
        // characters.
        EXPECT_EQ(readRtf(rtf), original) << rtf.constData();
    }
}

TEST(Rtf, WrittenDocumentUsesPlainRtfOtherEditorsRead) {
    const StyledText t = styled({{QStringLiteral("a{"), kYellow},
                                 {kMarker, engine::markerColour(1), true},
                                 {QStringLiteral("\n\u010D"), kYellow}});
    const QByteArray rtf = writeRtf(t);
    // The colour table starts with an empty entry 0, so here yellow is \cf1 and green \cf2.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green255\\blue0;\\red0\\green128\\blue0;}"))
        << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\cf1 a\\{\\cf2\\b\\u187?\\cf1\\b0\\par")) << rtf.constData();
    // 269 is U+010D in decimal.
    EXPECT_TRUE(rtf.contains("\\u269?")) << rtf.constData();
    // The document ends with \par for its last paragraph, CR LF and the closing brace. Below,
    // U+1F600 is the surrogate pair D83D DE00, that is 55357 and 56832; less 65536 these give
    // -10179 and -8704.
    EXPECT_TRUE(rtf.endsWith("\\par\r\n}")) << rtf.constData();
    // A surrogate pair is two escapes with negative numbers, as RTF wants 16-bit signed values.
    EXPECT_TRUE(writeRtf(StyledText::plain(kOutsideBmp)).contains("\\u-10179?\\u-8704?"));
}

// Random texts of awkward characters in random styles survive the round trip.
TEST(Rtf, RandomStyledTextsRoundTrip) {
    // A fixed seed makes every round repeat the same way, so a failure can be replayed.
    QRandomGenerator random(20240611);
    // Characters that need care in RTF: syntax characters, ones a control word could swallow,
    // characters with their own control symbol, and one outside the BMP.
    const QString alphabet = QStringLiteral("ab 09-?;\n\t\\{}\u010D\u00BB\u00A0\u2011\uFFFD") + kOutsideBmp;
    const std::optional<Rgb> colours[] = {std::nullopt, kYellow, Rgb{0, 0, 0}, Rgb{255, 0, 0},
                                          Rgb{0, 128, 0}};
    for (int round = 0; round < 500; ++round) {
        StyledText t;
        // Zero parts are possible, so an empty text is tried too.
        const int parts = random.bounded(6);
        for (int p = 0; p < parts; ++p) {
            QString part;
            for (int n = random.bounded(1, 8); n > 0; --n)
                part += alphabet.at(random.bounded(alphabet.size()));
            // append may merge neighbouring parts. The comparison is against t as merged, which is
            // what the reader must give back.
            t.append(part, colours[random.bounded(5)], random.bounded(2) == 1);
        }
        const QByteArray rtf = writeRtf(t);
        ASSERT_EQ(readRtf(rtf), t) << rtf.constData();
    }
}

// Control characters, NUL included, are text like any other: a find text may hold them.
TEST(Rtf, ControlCharactersRoundTrip) {
    StyledText t;
    // A NUL inside the text must pass the writer as a character, not end the string.
    t.append(QStringLiteral("a") + QChar(0) + QStringLiteral("b\x01\x1f\r"), kYellow);
    t.append(QString(QChar(0)));
    EXPECT_EQ(readRtf(writeRtf(t)), t) << writeRtf(t).constData();
    // Not RTF: plain text, and it comes back through the writer the same.
    const StyledText plain = readRtf(QByteArrayView("x\0y", 3));
    EXPECT_EQ(plain.text, QString(QStringLiteral("x") + QChar(0) + QStringLiteral("y")));
    EXPECT_EQ(readRtf(writeRtf(plain)), plain);
}

// ---------------------------------------------------------------------------------------------
// Documents of other editors

// As WordPad / a RichEdit control on a Czech system writes it.
TEST(Rtf, ReadsRichEditDocument) {
    const char* rtf =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0\\nouicompat\\deflang1029{\\fonttbl{\\f0\\fnil\\fcharset238 "
        "Consolas;}"
        "{\\f1\\fswiss Calibri;}}\r\n"
        "{\\colortbl ;\\red255\\green255\\blue0;\\red0\\green128\\blue0;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0.19041}{\\info{\\author Nobody}}\\viewkind4\\uc1 \r\n"
        "\\pard\\cf1\\f0\\fs20\\lang1029 p\\'f8\\'edli\\'9a \\'9e\\'e8\\cf2\\b\\'bb\\cf1\\b0 "
        "k\\u367?\\u328?\\par\r\n"
        "{\\b nested {\\b0\\cf3 deep} more}\\u-10179?\\u-8704? end\\par\r\n"
        "}\r\n";
    const StyledText expected = styled({{QStringLiteral("p\u0159\u00EDli\u0161 \u017E\u010D"), kYellow},
                                        {kMarker, Rgb{0, 128, 0}, true},
                                        {QStringLiteral("k\u016F\u0148\n"), kYellow},
                                        {QStringLiteral("nested "), kYellow, true},
                                        {QStringLiteral("deep"), Rgb{255, 0, 0}},
                                        {QStringLiteral(" more"), kYellow, true},
                                        {kOutsideBmp + QStringLiteral(" end"), kYellow}});
    const StyledText t = read(rtf);
    EXPECT_EQ(t, expected);
    // The green marker is kind 1, and the nine characters before it put it at position 10.
    EXPECT_EQ(engine::readSpecialDefinition(t), (engine::SpecialDefinition{1, 10}));
}

// \'hh escapes are decoded in the code page given by \ansicpg, or 1252 without one. A font's
// \fcharset or \cpg decides while that font is selected, and \plain returns to the default font
// set by \deff0. A code page that cannot be used falls back to 1252.
TEST(Rtf, ReadsEscapesInTheirCodePage) {
    const struct {
        const char* rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1250 \\'e8\\'f8\\'9e}", QStringLiteral("\u010D\u0159\u017E")},
        {"{\\rtf1\\ansi\\ansicpg1252 \\'e8\\'f8\\'9e}", QStringLiteral("\u00E8\u00F8\u017E")},
        {"{\\rtf1\\ansi \\'e8}", QStringLiteral("\u00E8")},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'e4\\'e0}", QStringLiteral("\u0434\u0430")},
        // Raw bytes above 127 are in the code page too.
        {"{\\rtf1\\ansi\\ansicpg1250 \xe8\xf8}", QStringLiteral("\u010D\u0159")},
        // A font's character set decides over the document's code page.
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset238 "
         "Arial CE;}}"
         "\\'e8\\f1\\'e8{\\f0\\'e8}\\'e8\\plain\\'e8}",
         QStringLiteral("\u00E8\u010D\u00E8\u010D\u00E8")},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss\\cpg1251 Helv;\\f1 Times;}\\f0\\'e4\\f1\\'e4}",
         QStringLiteral("\u0434\u00E4")},
        // Double-byte code pages: the escapes of one character are decoded together, also when
        // the second byte is ASCII.
        {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'83\\'5c\\'83@}", QStringLiteral("\u3042\u30BD\u30A1")},
        {"{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}", QStringLiteral("\u4F60\u597D")},
        // A code page nobody knows: Windows-1252.
        {"{\\rtf1\\ansi\\ansicpg99999 \\'e8}", QStringLiteral("\u00E8")},
        {"{\\rtf1\\ansi\\ansicpg77 \\'e8}", QStringLiteral("\u00E8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        // Only the text is compared here; styles are covered by other tests.
        EXPECT_EQ(read(c.rtf).text, c.text);
    }
}

TEST(Rtf, ReadsSymbolsUnicodeAndDestinations) {
    const struct {
        const char* rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 a\\\\b\\{c\\}d}", QStringLiteral("a\\b{c}d")},
        {"{\\rtf1 a\\~b\\-c\\_d}", QStringLiteral("a\u00A0bc\u2011d")},
        {"{\\rtf1 a\\tab b\\line c\\par d}", QStringLiteral("a\tb\nc\nd")},
        {"{\\rtf1 a\r\nb\rc\nd}", QStringLiteral("abcd")},
        {"{\\rtf1 a\\\nb}", QStringLiteral("a\nb")},
        {"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
         QStringLiteral("\u2014\u2013\u2022\u2018\u2019\u201C\u201D")},
        // Fallback characters after \u: \ucN of them, an escape counting as one, a group ending
        // the fallback; the count belongs to the group.
        {"{\\rtf1\\u269?x}", QStringLiteral("\u010Dx")},
        {"{\\rtf1\\uc0\\u269 x}", QStringLiteral("\u010Dx")},
        {"{\\rtf1\\uc2\\u269\\'e8\\'e8x\\u269 cx}", QStringLiteral("\u010Dx\u010D")},
        {"{\\rtf1{\\uc2\\u269 c}\\u269 cx}", QStringLiteral("\u010D\u010Dx")},
        {"{\\rtf1{\\u269}x}", QStringLiteral("\u010Dx")},
        {"{\\rtf1 \\u-4064?}", QStringLiteral("\uF020")},
        {"{\\rtf1 \\u55357?\\u56832?}", kOutsideBmp},
        // Destinations that hold no text of the document.
        {"{\\rtf1{\\*\\unknown hidden}{\\stylesheet{\\s0 Normal;}}{\\info{\\title t}}a"
         "{\\header h}{\\footerr f}{\\pict\\wmetafile8 0a0b}b{\\*\\themedata 01}"
         "{\\listtable{\\list{\\listlevel{\\leveltext \\'01\\u-3913 ?;}}}}{\\rsidtbl \\rsid1}c}",
         QStringLiteral("abc")},
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", QStringLiteral("link")},
        {"{\\rtf1 {\\upr{a\\'e8}{\\*\\ud{a\\u269?}}}}", QStringLiteral("a\u010D")},
        // Binary data may hold braces.
        {"{\\rtf1 a{\\pict\\bin4 }}}}}b}", QStringLiteral("ab")},
        {"{\\rtf1 a}b", QStringLiteral("a")},
        {"\xEF\xBB\xBF \r\n{\\rtf1 a}", QStringLiteral("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(read(c.rtf).text, c.text);
    }
}

// A rich-text editor ends its document with the mark of the last paragraph; that one \par gives
// no line break, any other does.
TEST(Rtf, FinalParagraphMarkIsNoText) {
    // The last \par adds nothing, also when \pard, blanks or line ends follow before the group
    // closes. Of two, only the first breaks the line, and \line always does.
    const struct {
        const char* rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 x\\par}", QStringLiteral("x")},
        {"{\\rtf1 x\\par\r\n}\r\n", QStringLiteral("x")},
        {"{\\rtf1 x\\par\\pard}", QStringLiteral("x")},
        {"{\\rtf1 x\\par\\par}", QStringLiteral("x\n")},
        {"{\\rtf1 \\par}", QString()},
        {"{\\rtf1 x\\line}", QStringLiteral("x\n")},
        {"{\\rtf1 x}", QStringLiteral("x")},
        {"{\\rtf1 x\\par y}", QStringLiteral("x\ny")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        const StyledText t = read(c.rtf);
        EXPECT_EQ(t.text, c.text);
        // The run invariant holds also where a trailing \par was dropped.
        EXPECT_TRUE(wellFormed(t));
    }
}

// \plain resets colour and bold, \b1 and \b0 set and clear bold, and \cf0 picks entry 0, which is
// the default colour when the table starts with an empty entry. In the clamping case, \red999
// becomes 255 and \green-5 becomes 0, so entry 1 is red; entry 2 holds only \blue7.
TEST(Rtf, ColourTableAndCharacterFormats) {
    const Rgb red{255, 0, 0};
    const struct {
        const char* rtf;
        StyledText expected;
    } cases[] = {
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\b a\\plain b\\cf1\\b1 c\\b0\\cf0 d}",
         styled({{QStringLiteral("a"), red, true},
                 {QStringLiteral("b")},
                 {QStringLiteral("c"), red, true},
                 {QStringLiteral("d")}})},
        // \pard leaves the character format alone.
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 a\\par\\pard b}",
         styled({{QStringLiteral("a\nb"), red}})},
        // An index outside the table is the default colour.
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf7 a\\cf-1 b\\cf99999999999999999999 c}",
         styled({{QStringLiteral("abc")}})},
        // Components are clamped; a missing component is 0; the last entry needs no ';'.
        {"{\\rtf1{\\colortbl;\\red999\\green-5;\\blue7}\\cf1 a\\cf2 b}",
         styled({{QStringLiteral("a"), red}, {QStringLiteral("b"), Rgb{0, 0, 7}}})},
        // An explicit first entry is a colour like any other.
        {"{\\rtf1{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}a\\cf1 b\\cf0 c}",
         styled({{QStringLiteral("a")}, {QStringLiteral("b"), red}, {QStringLiteral("c"), Rgb{0, 0, 0}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(read(c.rtf), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Not RTF, or damaged RTF

TEST(Rtf, TextThatIsNotRtfIsPlainText) {
    // EnvScope sets QUORVEX_ANSI_CODEPAGE for this test only. As the third check shows, it decides
    // how text that is neither RTF nor UTF-8 is decoded. Line breaks become LF as in plain, and a
    // BOM is dropped.
    quorvex::test::EnvScope cp("QUORVEX_ANSI_CODEPAGE", "windows-1250");
    EXPECT_EQ(readRtf("P\xC5\x99\xC3\xADli\xC5\xA1\r\n\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD"),
              StyledText::plain(QStringLiteral("P\u0159\u00EDli\u0161\n\u017Elu\u0165ou\u010Dk\u00FD")));
    EXPECT_EQ(readRtf("\xEF\xBB\xBF\xC4\x8D"), StyledText::plain(QStringLiteral("\u010D")));
    EXPECT_EQ(readRtf("P\xF8\xEDli\x9A \x9E\xE8"),
              StyledText::plain(QStringLiteral("P\u0159\u00EDli\u0161 \u017E\u010D")));
    // A header cut short stays text, and so does a document with text before its opening brace.
    EXPECT_EQ(readRtf(" {\\rt"), StyledText::plain(QStringLiteral(" {\\rt")));
    EXPECT_EQ(readRtf("x{\\rtf1 a}"), StyledText::plain(QStringLiteral("x{\\rtf1 a}")));
    EXPECT_EQ(readRtf(""), StyledText{});
}

TEST(Rtf, DamagedDocumentsGiveTheirReadableText) {
    // Five thousand nested groups around x, all closed again before y.
    const std::string deep = "{\\rtf1 " + std::string(5000, '{') + "x" + std::string(5000, '}') + "y}";
    // A control word of a hundred letters, which is no known word; it is dropped with its
    // parameter, and x stays.
    const std::string longWord = "{\\rtf1 \\" + std::string(100, 'b') + "0 x}";
    const struct {
        std::string rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 a}}}", QStringLiteral("a")},
        {"{\\rtf1 a{b", QStringLiteral("ab")},
        {"{\\rtf1 a\\par", QStringLiteral("a")},
        {"{\\rtf1 a\\'", QStringLiteral("a")},
        {"{\\rtf1 a\\'4", QStringLiteral("a")},
        {"{\\rtf1 a\\'4zb}", QStringLiteral("azb")},
        {"{\\rtf1 a\\u", QStringLiteral("a")},
        {"{\\rtf1 a\\u}", QStringLiteral("a")},
        {"{\\rtf1 a\\u-", QStringLiteral("a-")},
        {"{\\rtf1 a\\", QStringLiteral("a")},
        {"{\\rtf1 a\\u-999999999999 b\\u99999999999999999999999 c}", QStringLiteral("abc")},
        {"{\\rtf1\\uc99999999999999 \\u269 abc}d}", QStringLiteral("\u010D")},
        {"{\\rtf1\\bin99999999999 a}", QString()},
        {"{\\rtf1\\ansicpg-5 \\'e8}", QStringLiteral("\u00E8")},
        {std::string("{\\rtf1 a\0b\x01}", 12), QStringLiteral("ab")},
        {"{\\rtf1 {\\*}a{\\*}}", QStringLiteral("a")},
        {"{\\rtf", QString()},
        {deep, QStringLiteral("xy")},
        {longWord, QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf.substr(0, 60));
        // An explicit size keeps the NUL of one case inside the input.
        const StyledText t = readRtf(QByteArrayView(c.rtf.data(), qsizetype(c.rtf.size())));
        EXPECT_EQ(t.text, c.text);
        EXPECT_TRUE(wellFormed(t));
    }
}

// Random bytes, mostly RTF syntax, and random damage to real documents: the reader always
// returns a well-formed result.
TEST(Rtf, RandomInputNeverBreaksTheReader) {
    // A fixed seed, so any failing input can be replayed; the input is also printed in hex on
    // failure.
    QRandomGenerator random(77);
    // Mostly RTF syntax, letters of common control words, digits, a few high bytes and a NUL,
    // which QByteArrayLiteral keeps inside the array.
    const QByteArray syntax = QByteArrayLiteral("{}\\\\\\'*ucfbparlinetab0123456789- ?;\r\n\xe8\x82\xa0\x00");
    const QByteArray documents[] = {
        writeRtf(styled(
            {{QStringLiteral("ab\n"), kYellow}, {kMarker, Rgb{0, 128, 0}, true}, {kCzech + kOutsideBmp}})),
        QByteArrayLiteral(
            "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}"
            "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator x}\\uc2\\pard\\cf1\\b\\'82\\'a0"
            "\\u12354\\'82\\'a0{\\upr{x}{\\*\\ud{\\u269?}}}{\\pict\\bin2 }}\\par}"),
    };
    for (int round = 0; round < 3000; ++round) {
        QByteArray input;
        // Even rounds build random bytes, half of them behind an RTF header. Odd rounds damage one
        // of the two documents in one to five places by changing, removing or inserting bytes.
        if (round % 2 == 0) {
            input = round % 4 == 0 ? QByteArrayLiteral("{\\rtf1") : QByteArray();
            for (int n = random.bounded(200); n > 0; --n)
                input += random.bounded(8) == 0 ? char(random.bounded(256))
                                                : syntax.at(random.bounded(syntax.size()));
        } else {
            input = documents[random.bounded(2)];
            for (int n = random.bounded(1, 6); n > 0; --n) {
                // at is drawn within the current size, which shrinks as bytes are removed; a
                // removal running past the end is cut short by QByteArray.
                const int at = random.bounded(int(input.size()));
                switch (random.bounded(3)) {
                case 0:
                    input[at] = char(random.bounded(256));
                    break;
                case 1:
                    input.remove(at, random.bounded(1, 10));
                    break;
                default:
                    input.insert(at, syntax.at(random.bounded(syntax.size())));
                    break;
                }
            }
        }
        // Only the run invariant is checked, because damaged input has no single right text.
        const StyledText t = readRtf(input);
        ASSERT_TRUE(wellFormed(t)) << input.toHex().constData();
    }
}

// A hostile stored find text may give every character its own colour: a document of about 2 MB
// with tens of thousands of colours reads and writes back whole, each colour on its character.
TEST(Rtf, LargeDocumentWithAColourPerCharacterRoundTrips) {
    // Sixty thousand colours, each with its own index. r is i mod 256 and g is i / 256, so all of
    // them differ; for example, i = 300 gives 44, 1, 7.
    constexpr int kColours = 60000;
    auto colour = [](int i) { return Rgb{quint8(i % 256), quint8(i / 256), 7}; };
    QByteArray rtf = "{\\rtf1{\\colortbl ;";
    for (int i = 0; i < kColours; ++i)
        rtf += "\\red" + QByteArray::number(colour(i).r) + "\\green" + QByteArray::number(colour(i).g) + "\\blue7;";
    rtf += '}';
    // Each \cf picks the next entry for one character, alternating x and y. Since neighbours never
    // share a colour, no runs can merge.
    for (int i = 1; i <= kColours; ++i) rtf += "\\cf" + QByteArray::number(i) + (i % 2 ? " x" : " y");
    rtf += '}';
    // Guards that the document really is as large as the case intends.
    ASSERT_GT(rtf.size(), 1500000);

    const StyledText t = readRtf(rtf);
    // One character and one run per colour.
    ASSERT_EQ(t.text.size(), kColours);
    ASSERT_EQ(t.runs.size(), kColours);
    EXPECT_TRUE(wellFormed(t));
    EXPECT_EQ(t.runs.first().colour, colour(0));
    EXPECT_EQ(t.runs.last().colour, colour(kColours - 1));
    // Writing back and reading again must keep all sixty thousand colours on their characters.
    EXPECT_EQ(readRtf(writeRtf(t)), t);
}
