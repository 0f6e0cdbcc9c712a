/*
 * Tests the pair history: which lines count as pair entries, how an entry's fields decode, and
 * deleting an entry by its position in the list the user saw. deletePairEntry takes the entry's
 * index among the pair lines and the text that was shown, and deletes only when both still match
 * the file.
 */
#include "core/Base64Text.h"
#include "settings/ConfigFile.h"
#include "settings/HistoryEntries.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::settings;

TEST(HistoryEntries, OnlyExactKeysAreEntriesAndTheFirstCommaSplits) {
    // Only the key spelled exactly conahradit_old counts: another letter case or a blank before
    // "=" leaves the line out. Each PairEntry holds the whole value and then the parts before and
    // after the first comma; with no comma, the first part is empty and the whole value is the
    // second.
    const QStringList lines{"conahradit_old=F,R", "Conahradit_old=X,Y", "conahradit_old =X,Y", "vyskyt_old=eA==",
                            "conahradit_old=ALONE", "conahradit_old=F,R,S", "conahradit_old="};
    const QList<PairEntry> expected{
        {"F,R", "F", "R"}, {"ALONE", "", "ALONE"}, {"F,R,S", "F", "R,S"}, {"", "", ""}};
    EXPECT_EQ(pairEntries(lines), expected);
}

TEST(HistoryEntries, FieldsDecodeToRichTextOrToNothing) {
    StyledText marked = StyledText::plain("ab");
    marked.append(u"$", Rgb{255, 0, 0});
    // Styled text survives encoding and decoding with its colours. An empty field decodes to empty
    // text, and undecodable text gives nullopt.
    EXPECT_EQ(decodePairField(richedit2base64(marked)), marked);
    EXPECT_EQ(decodePairField(""), StyledText{});
    EXPECT_EQ(decodePairField("@@@ not base64"), std::nullopt);
}

namespace {

const QByteArray kFile = "# Nastaven\xed pro Quorvex 5.3 64bit\r\n"
                         "conahradit_old=A,B\r\n"
                         "jenukaz=TRUE\r\n"
                         "conahradit_old=C,D\r\n"
                         "vyskyt_old=eA==\r\n"
                         "conahradit_old=E\r\n"
                         "update_check=FALSE";

} // namespace

TEST(HistoryEntries, DeleteDropsTheEntryAndMovesTheHistoryBehindTheOtherLines) {
    test::TempDir dir;
    const QString path = dir.write("qx.cfg", kFile);
    // Index 1 counts from 0 among the pair lines, so it names C,D. The remaining pair lines move
    // behind all the other lines, and the file then ends with CRLF.
    EXPECT_EQ(deletePairEntry(path, 1, "C,D"), DeleteResult::Deleted);
    EXPECT_EQ(test::TempDir::read(path), "# Nastaven\xed pro Quorvex 5.3 64bit\r\n"
                                         "jenukaz=TRUE\r\n"
                                         "vyskyt_old=eA==\r\n"
                                         "update_check=FALSE\r\n"
                                         "conahradit_old=A,B\r\n"
                                         "conahradit_old=E\r\n");
}

// The grid may be older than the file: only the very entry the user saw may go.
TEST(HistoryEntries, DeleteDropsNothingWhenTheEntryIsNotTheOneShown) {
    struct Case {
        const char* name;
        int index;
        const char* shown;
    };
    // Index 1 now holds A,B while C,D was shown. The line E has no comma and is compared whole
    // with ",E". There are only three entries, so index 3 does not exist.
    const Case cases[] = {
        {"another value at that place", 1, "A,B"},
        {"a line without comma compared whole", 2, ",E"},
        {"the place is gone", 3, "E"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write("qx.cfg", kFile);
        EXPECT_EQ(deletePairEntry(path, c.index, c.shown), DeleteResult::EntryChanged);
        EXPECT_EQ(test::TempDir::read(path), kFile);
    }
    const QString missing = dir.file("none.cfg");
    // A missing file reports EntryChanged and is not created.
    EXPECT_EQ(deletePairEntry(missing, 0, "A,B"), DeleteResult::EntryChanged);
    EXPECT_FALSE(QFile::exists(missing));
}
