// The working list's rules that need no window: masks, duplicates, texts, sort keys, search.
#include "filelist/FolderWalk.h"
#include "filelist/ListSearch.h"
#include "filelist/ListSort.h"
#include "filelist/ListTexts.h"
#include "filelist/Wildcard.h"

#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quorvex::filelist;
using quorvex::test::TempDir;

namespace {

const QChar kSep = QDir::separator();

QString native(const char* path) { return QDir::toNativeSeparators(QString::fromUtf8(path)); }

// The file is opened read-write because setFileTime works on an open file; a failed ASSERT_ here
// returns from this helper only.
void setMtime(const QString& path, const QDateTime& when) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// sortOrder returns indices into entries rather than strings; mapping them back lets whole lists
// be compared, e.g. indices {1, 0} on {"x", "y"} give {"y", "x"}.
QStringList reordered(const QStringList& entries, SortMode mode, bool display) {
    QStringList out;
    for (int i : sortOrder(entries, mode, display)) out.append(entries.at(i));
    return out;
}

} // namespace

// Each row is a mask, a name and the expected answer; the rows show ";" splitting with spaces
// trimmed around each pattern, "?" taking exactly one character, "[" taken literally and an empty
// mask matching nothing.
TEST(NameMask, PatternsSplitBySemicolonWithWildcardsIgnoringCase) {
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "a.txt", true},
        {"*.*", "Makefile", true}, // the default mask shows every file
        {"*.txt", "Notes.TXT", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.htm*", "index.html", true},
        {"*.htm*;*.php", "x.php", true},
        {"*.htm*;*.php", "x.jsp", false},
        {"*.docx;*.xlsx", "Report.XLSX", true},
        {"a?c.txt", "abc.txt", true},
        {"a?c.txt", "ac.txt", false},
        {"[a]*.txt", "[a]b.txt", true}, // no sets in the browser mask
        {"", "a.txt", false},
        {"*.php ; *.txt", "a.txt", true},
    };
    // The streamed mask and name identify the failing row, since all rows run inside one test.
    for (const Case& c : cases)
        EXPECT_EQ(NameMask(QString::fromUtf8(c.mask)).matches(QString::fromUtf8(c.name)), c.matches)
            << c.mask << " / " << c.name;
}

// folderShows needs all three: the name under the mask, a file rather than a folder ("sub.txt" is
// a folder) and not hidden (".hidden.txt").
TEST(NameMask, FolderShowsOnlyVisibleFilesUnderTheMask) {
    TempDir dir;
    dir.write(QStringLiteral("a.txt"), "x");
    dir.write(QStringLiteral(".hidden.txt"), "x");
    dir.write(QStringLiteral("b.php"), "x");
    QDir(dir.path()).mkdir(QStringLiteral("sub.txt"));
    const NameMask mask(QStringLiteral("*.txt"));
    EXPECT_TRUE(folderShows(QFileInfo(dir.file(QStringLiteral("a.txt"))), mask));
    EXPECT_FALSE(folderShows(QFileInfo(dir.file(QStringLiteral(".hidden.txt"))), mask));
    EXPECT_FALSE(folderShows(QFileInfo(dir.file(QStringLiteral("b.php"))), mask));
    EXPECT_FALSE(folderShows(QFileInfo(dir.file(QStringLiteral("sub.txt"))), mask));
}

// entryMatches tests the whole list entry, including a "UTF-8\t" prefix, so the mask must also
// cover the folder part; sets, ranges and "[!...]" apply, and ranges ignore case ("B1" falls in
// "[a-c]").
TEST(EntryMask, WholeEntryWithSetsAndRanges) {
    struct Case {
        const char* mask;
        const char* entry;
        bool matches;
    } cases[] = {
        {"*.txt", "/home/u/A.TXT", true},
        {"*.txt", "/home/u/a.txt.bak", false},
        {"a.txt", "/home/u/a.txt", false}, // a file name alone never matches a full path
        {"*/[a-c]*.txt", "/x/B1.txt", true},
        {"*/[a-c]*.txt", "/x/d1.txt", false},
        {"*/[xyz].txt", "/x/Y.txt", true},
        {"/x/[!a-c]*", "/x/d", true},
        {"/x/[!a-c]*", "/x/a", false},
        {"*;*", "/x/a;b", true}, // ";" is an ordinary character
        {"*;*", "/x/ab", false},
        {"*/a?.txt", "/x/ab.txt", true},
        {"*[*", "/x/a[b", true}, // an unclosed "[" stands for itself
        {"UTF-8*", "UTF-8\t/x/a", true},
    };
    // Both sides go through native() so separators agree on every platform.
    for (const Case& c : cases)
        EXPECT_EQ(entryMatches(native(c.entry), native(c.mask)), c.matches) << c.mask << " / " << c.entry;
}

// With the display on, PathIndex keys each entry by the path after its "UTF-8\t" prefix and looks
// it up ignoring case.
TEST(Duplicates, PathComparedWithoutCaseAndPrefix) {
    const QStringList entries{QStringLiteral("UTF-8\t/d/One.txt"), QStringLiteral("/d/plain.txt")};
    const PathIndex shown(entries, true);
    EXPECT_TRUE(shown.contains(QStringLiteral("/D/one.TXT")));
    EXPECT_TRUE(shown.contains(QStringLiteral("/d/PLAIN.txt")));
    EXPECT_FALSE(shown.contains(QStringLiteral("/d/two.txt")));
    // With the display off the whole entry is the path.
    const PathIndex off(entries, false);
    EXPECT_FALSE(off.contains(QStringLiteral("/d/one.txt")));
}

// Exactly 600 characters pass unchanged; at 601 the last character is dropped and the suffix
// appended. The list text is inserted as given, including its leading CRLF; only the English
// message has a space before it.
TEST(ListTexts, RefusedTextCutAfter600Characters) {
    const QString exact(600, QLatin1Char('x'));
    EXPECT_EQ(texts::cutRefusedText(exact), exact);
    const QString longer = exact + QLatin1Char('y');
    EXPECT_EQ(texts::cutRefusedText(longer), exact + QString::fromUtf8("...a další..."));
    const auto message = texts::refusedDuplicates(2, QStringLiteral("\r\n/a\r\n/b"));
    EXPECT_EQ(message.cs, QString::fromUtf8("Následujících 2 souborů již bylo v seznamu, takže NEBYLY PŘIDÁNY:\r\n/a\r\n/b"));
    EXPECT_EQ(message.en, QStringLiteral("The following 2 files were already in the list, so they were NOT ADDED: \r\n/a\r\n/b"));
}

// Only ASCII letters are folded: a shorter prefix sorts first ("ab" before "ABC"), and "é" and "É"
// stay different.
TEST(ListSort, AsciiCaseInsensitiveCompare) {
    EXPECT_EQ(compareAsciiNoCase(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_LT(compareAsciiNoCase(QStringLiteral("ab"), QStringLiteral("ABC")), 0);
    EXPECT_GT(compareAsciiNoCase(QStringLiteral("a_"), QStringLiteral("ab")), 0); // letters compare upper-cased: '_' after 'B'
    EXPECT_NE(compareAsciiNoCase(QString::fromUtf8("é"), QString::fromUtf8("É")), 0);
}

// extensionKey takes the text from the last dot of the file name, upper-cased with the dot kept:
// "a.tar.gz" gives ".GZ", while the dot in folder "d.x" does not count, so "Makefile" has no key.
// A missing file gives an empty date key and size -1.
TEST(ListSort, KeysOfOnePath) {
    EXPECT_EQ(extensionKey(native("/d/a.Txt")), QStringLiteral(".TXT"));
    EXPECT_EQ(extensionKey(native("/d/a.tar.gz")), QStringLiteral(".GZ"));
    EXPECT_EQ(extensionKey(native("/d.x/Makefile")), QString());
    EXPECT_EQ(dateKey(native("/no/such/file")), QString());
    EXPECT_EQ(sizeKey(native("/no/such/file")), -1);

    TempDir dir;
    const QString f = dir.write(QStringLiteral("a.txt"), "abc");
    setMtime(f, QDateTime(QDate(1999, 12, 31), QTime(23, 5, 9)));
    // The date key is "yy-MM-dd hh:mm:ss" with a two-digit year: 1999-12-31 23:05:09 becomes
    // "99-12-31 23:05:09".
    EXPECT_EQ(dateKey(f), QStringLiteral("99-12-31 23:05:09"));
    EXPECT_EQ(sizeKey(f), 3);
}

TEST(ListSort, EachModeOrdersByItsKeyThenByPath) {
    TempDir dir;
    const QString old = dir.write(QStringLiteral("c_old.txt"), "12345");
    const QString fresh = dir.write(QStringLiteral("a_new.PHP"), "1");
    const QString same = dir.write(QStringLiteral("B_same.txt"), "1");
    const QString utf8 = dir.write(QStringLiteral("d_bom.dat"), "\xEF\xBB\xBFx");
    setMtime(old, QDateTime(QDate(1999, 1, 1), QTime(0, 0)));
    setMtime(fresh, QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    setMtime(same, QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    setMtime(utf8, QDateTime(QDate(2010, 1, 1), QTime(0, 0)));
    // The path is built but never written, so every key is also checked for an entry whose file is
    // gone.
    const QString missing = dir.file(QStringLiteral("e_gone.txt"));
    const QStringList entries{old, fresh, same, utf8, missing};

    // Two-digit years: 1999 ("99-") sorts after 2023 ("23-"); the vanished file has key "".
    EXPECT_EQ(reordered(entries, SortMode::Date, false), (QStringList{missing, utf8, fresh, same, old}));
    // Keys are ".DAT" for d_bom, ".PHP" for a_new and ".TXT" for the other three, the missing file
    // included; the three ".TXT" entries go by path ignoring case: B_same, c_old, e_gone.
    EXPECT_EQ(reordered(entries, SortMode::Extension, false), (QStringList{utf8, fresh, same, old, missing}));
    // Equal sizes (a_new, B_same) go by path; the missing file counts -1.
    EXPECT_EQ(reordered(entries, SortMode::Size, false), (QStringList{missing, fresh, same, utf8, old}));
    // "not found" < "UTF-8" < "UTF-8N (nebo ANSI)" (ASCII, case ignored).
    EXPECT_EQ(reordered(entries, SortMode::Encoding, false), (QStringList{missing, utf8, fresh, same, old}));
    // Path order ignoring case: a_new, B_same, c_old, d_bom, e_gone.
    EXPECT_EQ(reordered(entries, SortMode::Alphabetical, false), (QStringList{fresh, same, old, utf8, missing}));
    // Unsorted gives the identity order, so the list comes back as it was.
    EXPECT_EQ(reordered(entries, SortMode::Unsorted, false), entries);
}

// Alphabetical with the display on compares only the path after the tab (/a, /b, /c), while
// Encoding compares the whole entry ignoring case: "ANSI" before "binary" before "UTF-8".
TEST(ListSort, WithTheDisplayOnAlphabeticalGoesByPathAndEncodingByWholeEntry) {
    const QStringList entries{QStringLiteral("UTF-8\t/b"), QStringLiteral("ANSI\t/c"), QStringLiteral("binary\t/a")};
    EXPECT_EQ(reordered(entries, SortMode::Alphabetical, true),
              (QStringList{QStringLiteral("binary\t/a"), QStringLiteral("UTF-8\t/b"), QStringLiteral("ANSI\t/c")}));
    EXPECT_EQ(reordered(entries, SortMode::Encoding, true),
              (QStringList{QStringLiteral("ANSI\t/c"), QStringLiteral("binary\t/a"), QStringLiteral("UTF-8\t/b")}));
    // ordersByWholeEntry is true exactly when the plain entry text is the sort key: Alphabetical
    // with the display off, Encoding with it on.
    EXPECT_TRUE(ordersByWholeEntry(SortMode::Alphabetical, false));
    EXPECT_TRUE(ordersByWholeEntry(SortMode::Encoding, true));
    EXPECT_FALSE(ordersByWholeEntry(SortMode::Alphabetical, true));
}

// The table shows "*" and "?" removed, leading spaces dropped and trailing dots cut, while a space
// left before them stays: "x. ." becomes "x. ".
TEST(ListSearch, AnswerNormalisedAndMatchedIgnoringAsciiCase) {
    struct Case {
        const char* answer;
        const char* text;
    } cases[] = {
        {"*.txt", ".txt"}, {"  report...", "report"}, {"a?b*", "ab"}, {"x. .", "x. "}, {"*", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normaliseSearchText(QString::fromUtf8(c.answer)), QString::fromUtf8(c.text)) << c.answer;

    EXPECT_TRUE(containsAsciiNoCase(QStringLiteral("/D/Read.ME"), QStringLiteral("read.me")));
    // Non-ASCII letters are not folded, so "ČAS" does not contain "čas".
    EXPECT_FALSE(containsAsciiNoCase(QString::fromUtf8("/d/ČAS"), QString::fromUtf8("čas")));
    const QStringList entries{QStringLiteral("/a.txt"), QStringLiteral("/b.php"), QStringLiteral("/c.TXT")};
    // findEntry searches from the start index inclusive and returns the first hit: from 1 it skips
    // "/a.txt" and finds "/c.TXT" at 2; from 3, the list's size, it finds nothing and returns -1.
    EXPECT_EQ(findEntry(entries, 0, QStringLiteral(".txt")), 0);
    EXPECT_EQ(findEntry(entries, 1, QStringLiteral(".txt")), 2);
    EXPECT_EQ(findEntry(entries, 3, QStringLiteral(".txt")), -1);
}

// Hooks drive the walk: accepts filters each file, listed marks paths already in the list, which
// are logged instead of passed to add, and enterFolder hears each folder entered.
TEST(FolderWalk, DepthFirstUnderTheMaskWithDuplicatesLoggedAndEscape) {
    TempDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("sub/deeper")));
    ASSERT_TRUE(root.mkpath(QStringLiteral(".hiddendir")));
    dir.write(QStringLiteral("a.txt"), "x");
    dir.write(QStringLiteral("skip.php"), "x");
    dir.write(QStringLiteral("sub/b.txt"), "x");
    dir.write(QStringLiteral("sub/deeper/c.txt"), "x");
    dir.write(QStringLiteral(".hiddendir/d.txt"), "x"); // a hidden folder is walked, as its files are not hidden
    // a.txt counts as already listed, so it must be logged, not added; skip.php is refused by the
    // mask.
    const QString listedPath = joinPath(dir.path(), QStringLiteral("a.txt"));

    QStringList added, log, entered;
    const NameMask mask(QStringLiteral("*.txt"));
    WalkHooks hooks;
    hooks.accepts = [&](const QString& p) { return folderShows(QFileInfo(p), mask); };
    // Compared ignoring case, the same rule PathIndex uses for duplicates.
    hooks.listed = [&](const QString& p) { return p.compare(listedPath, Qt::CaseInsensitive) == 0; };
    hooks.add = [&](const QString& p) { added.append(QDir(dir.path()).relativeFilePath(p)); };
    hooks.log = [&](const quorvex::LocalText& t) { log.append(t.cs); };
    hooks.enterFolder = [&](const QString& f) { entered.append(f); };
    bool aborted = false;
    ASSERT_TRUE(walkFolder(dir.path(), hooks, aborted));
    // Sorted because the order of files within a folder follows the directory listing.
    added.sort();
    EXPECT_EQ(added, (QStringList{QStringLiteral(".hiddendir/d.txt"), QStringLiteral("sub/b.txt"), QStringLiteral("sub/deeper/c.txt")}));
    EXPECT_EQ(log, QStringList{QString::fromUtf8("Soubor ") + listedPath + QString::fromUtf8(" už byl v seznamu")});
    EXPECT_EQ(entered.last(), dir.path()); // back in the starting folder after each sub-folder
    EXPECT_FALSE(aborted);

    // Escape on the first entry: logged once, nothing added, every level stops.
    added.clear();
    log.clear();
    // Polled during the walk; answering true at once stops before the first entry is handled.
    hooks.escapePressed = [] { return true; };
    ASSERT_TRUE(walkFolder(dir.path(), hooks, aborted));
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(log, QStringList{QString::fromUtf8("přerušeno")});
    log.clear();
    EXPECT_TRUE(walkFolder(dir.path(), hooks, aborted)); // a walk with the flag set does nothing
    EXPECT_TRUE(log.isEmpty());
}

// "locked" loses every permission and "open/up" links back to the root, forming a loop the walk
// must not follow forever.
TEST(FolderWalk, UnreadableFolderLoggedAndLinkLoopWalkedOnce) {
    TempDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("locked")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("open")));
    dir.write(QStringLiteral("open/a.txt"), "x");
    ASSERT_TRUE(QFile::link(dir.path(), dir.file(QStringLiteral("open/up"))));
    const QString locked = dir.file(QStringLiteral("locked"));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    const bool lockWorks = !QFileInfo(locked).isReadable(); // not when the tests run as root

    QStringList added, log;
    WalkHooks hooks;
    hooks.add = [&](const QString& p) { added.append(p); };
    hooks.log = [&](const quorvex::LocalText& t) { log.append(t.cs); };
    bool aborted = false;
    EXPECT_TRUE(walkFolder(dir.path(), hooks, aborted));
    // Permissions are restored straight after the walk, before any check, so the temporary folder
    // stays removable.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Despite the loop through "open/up", a.txt is added once, and under its real folder.
    EXPECT_EQ(added, QStringList{joinPath(dir.file(QStringLiteral("open")), QStringLiteral("a.txt"))});
    if (lockWorks) {
        EXPECT_EQ(log, QStringList{QString::fromUtf8("Přístup odepřen: ") + joinPath(dir.path(), QStringLiteral("locked"))});
    }
    // A start folder that does not exist makes walkFolder return false.
    EXPECT_FALSE(walkFolder(dir.file(QStringLiteral("nothing")), hooks, aborted));
    // The root "/" is not doubled; for "/x/" the trailing separator is dropped and the native one
    // (kSep) joins the name.
    EXPECT_EQ(joinPath(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
    EXPECT_EQ(joinPath(QStringLiteral("/x/"), QStringLiteral("a")), QStringLiteral("/x") + kSep + QStringLiteral("a"));
}
