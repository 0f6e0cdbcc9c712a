/*
 * Tests the writers that rewrite the configuration file in place: the history appenders with their
 * size limits, the update-check and upload writers, the full save and the restore. kHandWritten
 * mixes comments, blank lines, unknown keys and keys in other letter cases, so each test shows
 * which lines a writer removes, which it keeps in place and where it appends. Every rewritten file
 * starts with the header line and uses CRLF breaks. A file that cannot be read is left unchanged.
 */
#include "core/Base64Text.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigSave.h"
#include "settings/ConfigWriters.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quorvex;
using namespace quorvex::settings;

namespace {

// A file as a person might have edited it: comments, blank lines, unknown keys, history and
// upload lines mixed in, keys in other letter cases.
const QByteArray kHandWritten = "# Nastaven\xed pro Quorvex 5.3 64bit\r\n"
                                "jenukaz=TRUE\r\n"
                                "\r\n"
                                "# my note\r\n"
                                "conahradit_old=A,B\r\n"
                                "stray line\r\n"
                                "WinSCP_paths=cGF0aA==\r\n"
                                "unknown_key=1\r\n"
                                "vyskyt_old=eA==\r\n"
                                "Conahradit_old=C,D\r\n"
                                "update_check=FALSE\r\n"
                                "winscp_session=site\r\n"
                                "conahradit_old=E,F\r\n";

// The header that every written file is expected to begin with; kHandWritten already starts with
// it.
const QByteArray kHeader = "# Nastaven\xed pro Quorvex 5.3 64bit";

} // namespace

TEST(ConfigWriters, PairHistoryMovesTheNewEntryLastAndDropsItsCopies) {
    test::TempDir dir;
    const QString path = dir.write("qx.cfg", kHandWritten);
    // Lines whose key is exactly conahradit_old and whose value matches are removed, and the entry
    // is appended last. The rewritten file has no final line break, although the input ended with
    // one.
    ASSERT_TRUE(addHistoryEntry(path, "conahradit_old", "A,B", 500));
    EXPECT_EQ(test::TempDir::read(path), kHeader + "\r\n"
                                                   "jenukaz=TRUE\r\n"
                                                   "\r\n"
                                                   "# my note\r\n"
                                                   "stray line\r\n"
                                                   "WinSCP_paths=cGF0aA==\r\n"
                                                   "unknown_key=1\r\n"
                                                   "vyskyt_old=eA==\r\n"
                                                   "Conahradit_old=C,D\r\n" // another key: stays where it was
                                                   "update_check=FALSE\r\n"
                                                   "winscp_session=site\r\n"
                                                   "conahradit_old=E,F\r\n"
                                                   "conahradit_old=A,B");
}

TEST(ConfigWriters, HistoryLimitsKeepTheNewest) {
    test::TempDir dir;
    const QString path = dir.file("qx.cfg");
    // The search-text history holds eight entries, so ten adds keep texts 3 to 10.
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(addSearchTextEntry(path, QStringLiteral("text %1").arg(i)));
    // Removing the earlier copy of text 4 leaves seven entries, so appending it fits and text 3
    // survives.
    ASSERT_TRUE(addSearchTextEntry(path, QStringLiteral("text 4"))); // a copy moves to the end
    const QStringList lines = readConfigText(path).lines;
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], configHeader());
    QStringList texts;
    // mid(11) skips the key-and-equals prefix of each line before decoding the text.
    for (qsizetype i = 1; i < lines.size(); ++i) texts.append(base64_decode_utf8(lines[i].mid(11)));
    EXPECT_EQ(texts, (QStringList{"text 3", "text 5", "text 6", "text 7", "text 8", "text 9", "text 10", "text 4"}));

    // 500 pairs: one more drops the oldest.
    const QString pairs = dir.file("pairs.cfg");
    QString text = configHeader() + "\r\n";
    for (int i = 1; i <= 500; ++i) text += QStringLiteral("conahradit_old=%1,x\r\n").arg(i);
    ASSERT_TRUE(writeConfigText(pairs, text));
    // The pair history holds 500 entries, so "1,x" is dropped, "2,x" becomes the first entry and
    // the new pair lands at index 500, behind the header.
    ASSERT_TRUE(addPairEntry(pairs, StyledText::plain("a"), StyledText::plain("b")));
    const QStringList after = readConfigText(pairs).lines;
    ASSERT_EQ(after.size(), 501);
    EXPECT_EQ(after[1], "conahradit_old=2,x");
    EXPECT_EQ(after[500], "conahradit_old=" + pairEntryValue(StyledText::plain("a"), StyledText::plain("b")));
}

TEST(ConfigWriters, NewFileGetsTheHeaderAndNoFinalLineBreak) {
    test::TempDir dir;
    const QString path = dir.file("qx.cfg");
    // A new file gets the header, then the entry with no final line break; the next entry is
    // joined to it by a CRLF.
    ASSERT_TRUE(addHistoryEntry(path, "vyskyt_old", "eA==", 8));
    EXPECT_EQ(test::TempDir::read(path), kHeader + "\r\nvyskyt_old=eA==");
    // The next entry follows the first on its own line.
    ASSERT_TRUE(addHistoryEntry(path, "vyskyt_old", "eQ==", 8));
    EXPECT_EQ(test::TempDir::read(path), kHeader + "\r\nvyskyt_old=eA==\r\nvyskyt_old=eQ==");
}

TEST(ConfigWriters, UpdateAndUploadWritersOwnTheirLinesOnly) {
    test::TempDir dir;
    const QString path = dir.write("qx.cfg", kHandWritten);
    // Only the old update_check line is removed, and the new one is appended with a trailing CRLF.
    // Every other line, including comments and unknown keys, stays where it was.
    ASSERT_TRUE(writeUpdateCheck(path, true));
    QByteArray expected = kHandWritten;
    expected.replace("update_check=FALSE\r\n", "");
    expected += "update_check=TRUE\r\n";
    EXPECT_EQ(test::TempDir::read(path), expected);

    // Lines with no "=" and the old lower-case upload lines are removed, and WinSCP_paths in its
    // other letter case stays. The path pairs are joined with a tab inside each pair and a newline
    // between pairs, then encoded. The three upload lines go last with no final line break.
    ASSERT_TRUE(writeUploadSettings(path, {{"/home/web", "/var/www"}, {"/x", "/y"}}, "/opt/winscp", "site2"));
    const QByteArray uploaded = test::TempDir::read(path);
    EXPECT_TRUE(uploaded.startsWith(kHeader + "\r\njenukaz=TRUE\r\n\r\n# my note\r\nconahradit_old=A,B\r\n"
                                               "WinSCP_paths=cGF0aA==\r\nunknown_key=1\r\n")); // the stray line is gone
    EXPECT_FALSE(uploaded.contains("stray line"));
    EXPECT_FALSE(uploaded.contains("winscp_session=site\r\n"));
    EXPECT_TRUE(uploaded.endsWith("update_check=TRUE\r\nwinscp_paths=" +
                                  base64_encode_utf8("/home/web\t/var/www\n/x\t/y").toLatin1() +
                                  "\r\nwinscp_dir=/opt/winscp\r\nwinscp_session=site2"));

    const QString fresh = dir.file("fresh.cfg");
    ASSERT_TRUE(writeUpdateCheck(fresh, false));
    // Unlike the history writers, a fresh file written here ends with a line break.
    EXPECT_EQ(test::TempDir::read(fresh), kHeader + "\r\nupdate_check=FALSE\r\n");
}

TEST(ConfigWriters, FullSaveKeepsOnlyHistoryAndUploadLines) {
    test::TempDir dir;
    const QString path = dir.write("qx.cfg", kHandWritten);
    // The values are written in the given order after the header, followed by whatToSave. Then
    // come the kept history and upload lines in their old order, ending with CRLF. Comments, blank
    // lines, unknown keys, the old update_check and the other-case Conahradit_old are dropped.
    SaveValues save;
    save.values = {{"jenjednou", "TRUE"}, {"WIDTH", "800"}, {"memozoom", "100"}, {"vyskyt_zoom", "120"},
                   {"update_check", "TRUE"}};
    // The fourth group is unchecked, which shows as the 0 in 1110111, and memozoom is the value
    // left out of the output.
    save.groups[3] = false;
    ASSERT_TRUE(saveConfig(path, save));
    EXPECT_EQ(test::TempDir::read(path), kHeader + "\r\n"
                                                   "jenjednou=TRUE\r\n"
                                                   "WIDTH=800\r\n"
                                                   "vyskyt_zoom=120\r\n"
                                                   "update_check=TRUE\r\n"
                                                   "whatToSave=1110111\r\n"
                                                   "conahradit_old=A,B\r\n"
                                                   "WinSCP_paths=cGF0aA==\r\n"
                                                   "vyskyt_old=eA==\r\n"
                                                   "winscp_session=site\r\n"
                                                   "conahradit_old=E,F\r\n");
}

TEST(ConfigWriters, RestoreKeepsHistoryWithAnEmptyLastLine) {
    test::TempDir dir;
    const QString path = dir.write("qx.cfg", kHandWritten);
    // Keeps the same history and upload lines as a full save, with nothing written before them,
    // and ends with an extra empty line.
    ASSERT_TRUE(restoreKeepingHistory(path));
    EXPECT_EQ(test::TempDir::read(path), kHeader + "\r\n"
                                                   "conahradit_old=A,B\r\n"
                                                   "WinSCP_paths=cGF0aA==\r\n"
                                                   "vyskyt_old=eA==\r\n"
                                                   "winscp_session=site\r\n"
                                                   "conahradit_old=E,F\r\n"
                                                   "\r\n");
}

// A file we may not read is left exactly as it is by every writer.
TEST(ConfigWriters, UnreadableFileIsLeftAlone) {
    // Root can read the file whatever its permissions, so the test cannot hold.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    test::TempDir dir;
    const QString path = dir.write("qx.cfg", kHandWritten);
    // Leaves only write permission, so each writer fails at the read and must return false before
    // writing.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_FALSE(addPairEntry(path, StyledText::plain("a"), StyledText::plain("b")));
    EXPECT_FALSE(writeUpdateCheck(path, true));
    EXPECT_FALSE(writeUploadSettings(path, {}, "", ""));
    // Read permission is given back so the content can be compared with what was written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(test::TempDir::read(path), kHandWritten);
}
