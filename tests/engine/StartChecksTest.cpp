/*
 * Tests decideStart, which turns the run form's state into either a start line for the log or a
 * refusal with Czech and English texts. They also test checkSpecialDefinition, which vets a
 * special marker in the find text against its dialog's parameters. textTab builds a text-tab input
 * with three entries, and each test changes a few fields on top of it before calling the function
 * under test. The cases pin the exact start line format, the order in which refusals are checked,
 * and the flags that tell the caller where to put focus or the caret.
 */
#include "engine/StartChecks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::engine;

namespace {

// Builds the baseline input: three entries and the given find and replace texts. Every other field
// keeps its default, so a test sets only what its case needs; the cases that are not refused show
// that noFiles starts false.
StartInput textTab(const QString& find, const QString& replace) {
    StartInput in;
    // The count appears in the start line as "(3 souborů", which the assertions below match.
    in.entryCount = 3;
    in.findText = find;
    in.replaceText = replace;
    return in;
}

} // namespace

TEST(StartChecks, StartLineCarriesOptionStatesAndHeadings) {
    // The replace text holds a CR LF, and the expected line shows it is copied into the start line
    // unchanged, neither split nor escaped.
    StartInput in = textTab("abc", "x\r\ny");
    in.onlyFirst = true;
    in.backup = true;
    in.keepTime = true;
    // The two encoding choices are printed as raw numbers, enc-in:2 and enc-out:5, not as names.
    in.inputChoice = 2;
    in.outputChoice = 5;
    const StartDecision d = decideStart(in);
    ASSERT_FALSE(d.refusal);
    // Each option flag is printed as true or false in a fixed order. The two headings with their
    // texts follow, all joined by CR LF.
    EXPECT_EQ(d.startLine, QString::fromUtf8("spuštěno nahrazování (3 souborů, jen1:true A/a:false jenUkaz:false "
                                             "bck:true ptejSe:false docx:false doc:false cas:true enc-in:2 "
                                             "enc-out:5)\r\nCO SE MÁ NAHRADIT:abc\r\nČÍM SE MÁ NAHRADIT:x\r\ny"));

    in.english = true; // the headings follow the interface, the rest stays Czech
    EXPECT_TRUE(decideStart(in).startLine.endsWith("\r\nWHAT TO REPLACE:abc\r\nWHAT TO REPLACE IT WITH:x\r\ny"));
    EXPECT_TRUE(decideStart(in).startLine.startsWith(QString::fromUtf8("spuštěno nahrazování (3 souborů")));

    // With line end conversion on, the start line ends with a single heading, a space and the
    // conversion entry, in place of the replace text.
    in.lineEndConversion = true;
    in.lineEndEntry = "LF --> CRLF";
    EXPECT_TRUE(decideStart(in).startLine.endsWith("\r\nWHAT TO REPLACE WITH: LF --> CRLF"));
}

TEST(StartChecks, QueueAndCharacterTabs) {
    StartInput queue = textTab("", "");
    queue.tab = RunTab::Queue;
    // The second row has an empty find text, and the expected tail leaves it out. The third row,
    // with only its replace text empty, is kept.
    queue.queueRows = {{"a", "b"}, {"", "skipped"}, {"c", ""}};
    const StartDecision q = decideStart(queue);
    ASSERT_FALSE(q.refusal); // an empty find text does not matter on the queue tab
    EXPECT_TRUE(q.startLine.endsWith(QString::fromUtf8(
        ")\r\nkaždý soubor projde frontou následujících nahrazení\r\nCO SE MÁ NAHRADIT:a\r\nČÍM SE MÁ NAHRADIT:b"
        "\r\nCO SE MÁ NAHRADIT:c\r\nČÍM SE MÁ NAHRADIT:")));

    StartInput chars = textTab("", "");
    chars.tab = RunTab::CharacterChanger;
    // The from and to strings have equal lengths, so there is no mismatch refusal; they are listed
    // under one find heading and one replace heading.
    chars.charactersFrom = "ab";
    chars.charactersTo = "AB";
    EXPECT_TRUE(decideStart(chars).startLine.endsWith(QString::fromUtf8(
        ")\r\nv každém souboru budou nahrazeny následující znaky\r\nCO SE MÁ NAHRADIT:ab\r\nČÍM SE MÁ NAHRADIT:AB")));
}

// A table of inputs that must be refused, each with its exact Czech message. The loop also
// requires a non-empty English text and an empty start line.
TEST(StartChecks, Refusals) {
    struct Case {
        const char* name;
        StartInput in;
        const char* message;
    };
    StartInput noFiles = textTab("abc", "");
    noFiles.noFiles = true;
    StartInput emptyFind = textTab("", "x");
    StartInput encodingOnly = textTab("", "");
    // Output choice 2 with an empty find text gets its own longer message rather than the plain
    // empty-find one.
    encodingOnly.outputChoice = 2;
    StartInput lineEnds = textTab("", "");
    lineEnds.lineEndConversion = true; // the find text is not used, but still required
    StartInput mismatch = textTab("", "");
    mismatch.tab = RunTab::CharacterChanger;
    mismatch.charactersFrom = "abc";
    mismatch.charactersTo = "ab";
    // These copies of the mismatch input keep its CharacterChanger tab. Clearing both strings
    // gives equal lengths of zero, which still has a refusal of its own.
    StartInput noChars = mismatch;
    noChars.charactersFrom.clear();
    noChars.charactersTo.clear();
    StartInput noFilesChars = mismatch;
    noFilesChars.noFiles = true; // the file check comes first
    // The names only label failures in the loop's messages.
    const Case cases[] = {
        {"no files", noFiles, "Nejdřív vyberte soubory"},
        {"empty find", emptyFind, "Musíte vyplnit text, který chcete nahradit"},
        {"encoding only", encodingOnly,
         "Chcete-li pouze změnit kódování souborů, vyplňte jako text k nahrazení nějaký znak, který obsahují všechny "
         "soubory (např. mezeru)"},
        {"line ends", lineEnds, "Musíte vyplnit text, který chcete nahradit"},
        {"mismatch", mismatch, "Počty znaků k nahrazení se neshodují"},
        {"no characters", noChars, "Zadejte alespoň jeden znak k nahrazení"},
        {"files first", noFilesChars, "Nejdřív vyberte soubory"},
    };
    for (const Case& c : cases) {
        const StartDecision d = decideStart(c.in);
        ASSERT_TRUE(d.refusal) << c.name;
        EXPECT_EQ(d.refusal->cs, QString::fromUtf8(c.message)) << c.name;
        EXPECT_FALSE(d.refusal->en.isEmpty()) << c.name;
        // A refusal comes with no start line at all, so there is nothing to log for it.
        EXPECT_TRUE(d.startLine.isEmpty()) << c.name;
    }
}

TEST(StartChecks, SpecialDefinitionChecks) {
    // The marker is the character that begins a special definition in the find text. The cases
    // place it at the start, in the middle or at the end.
    const QString marker = QString::fromUtf8("»");
    SpecialParameters params;

    // A marker in first place is refused for the kinds that need text before it.
    for (int kind : {1, 2, 3, 4, 7, 8}) {
        // The second value of the pair is the same for every kind here, so only the kind decides
        // whether a leading marker is refused.
        const SpecialCheck c = checkSpecialDefinition({kind, 1}, marker + "abc", params);
        ASSERT_TRUE(c.refusal) << kind;
        EXPECT_EQ(c.refusal->cs, QString::fromUtf8("Nahrazovaný text nemůže začínat speciální definicí tohoto typu"));
        EXPECT_TRUE(c.focusFind);
    }
    // Kinds 5 and 9 accept a marker at position zero.
    for (int kind : {5, 9}) EXPECT_FALSE(checkSpecialDefinition({kind, 1}, marker + "abc", params).refusal) << kind;

    // Kind 1: the text after the marker fills the dialog's empty field, and must match a filled one.
    SpecialCheck k1 = checkSpecialDefinition({1, 3}, "ab" + marker + "cd", params);
    EXPECT_FALSE(k1.refusal);
    EXPECT_EQ(k1.newUpTo, std::optional<QString>("cd"));
    // An upTo holding the English placeholder text counts as empty, so the text after the marker
    // still fills it.
    params.upTo = upToPlaceholder().en;
    EXPECT_EQ(checkSpecialDefinition({1, 3}, "ab" + marker + "cd", params).newUpTo, std::optional<QString>("cd"));
    params.upTo = "cd";
    EXPECT_FALSE(checkSpecialDefinition({1, 3}, "ab" + marker + "cd", params).refusal);
    // A filled value that differs from the text after the marker is refused. The message is
    // identical in both languages, and the caller is told to put the caret after the marker.
    params.upTo = "zz";
    k1 = checkSpecialDefinition({1, 3}, "ab" + marker + "cd", params);
    ASSERT_TRUE(k1.refusal);
    EXPECT_TRUE(k1.refusal->cs.startsWith(QString::fromUtf8("Nahrazovaný text nemůže být nalezen")));
    EXPECT_EQ(k1.refusal->cs, k1.refusal->en);
    EXPECT_TRUE(k1.caretAfterMarker);
    EXPECT_FALSE(checkSpecialDefinition({1, 3}, "ab" + marker, params).refusal); // nothing after the marker

    // Kind 6: the count must be a whole number of at least one.
    struct Count {
        const char* text;
        bool refused;
    };
    // Surrounding blanks are accepted, but zero, negatives, an empty text, letters and fractions
    // are all refused.
    for (const Count& c : {Count{"10", false}, Count{" 3 ", false}, Count{"0", true}, Count{"-2", true},
                           Count{"", true}, Count{"abc", true}, Count{"1.5", true}}) {
        params.removeCount = c.text;
        EXPECT_EQ(checkSpecialDefinition({6, 2}, "a" + marker, params).refusal.has_value(), c.refused) << c.text;
    }

    // Kinds 3, 4 and 7 move a marker in the middle of the text to its end.
    params = {};
    for (int kind : {3, 4, 7}) {
        EXPECT_TRUE(checkSpecialDefinition({kind, 2}, "a" + marker + "b", params).moveMarkerToEnd) << kind;
        EXPECT_FALSE(checkSpecialDefinition({kind, 2}, "a" + marker, params).moveMarkerToEnd) << kind;
    }
    // Kind 2 leaves a marker in the middle where it is.
    EXPECT_FALSE(checkSpecialDefinition({2, 2}, "a" + marker + "b", params).moveMarkerToEnd);
}
