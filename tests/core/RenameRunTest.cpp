/*
 * Runs the rename primitives of the platform layer, and whole TFilenameChange runs, against real
 * files in a temporary folder. NameRun starts a worker with the paths, the rule, the overwrite
 * option and the flag for Czech messages, then waits for it. RecordingHost keeps what the worker
 * reports: log lines, renamed entries, one result row per file and the closing summary. The tests
 * compare statuses, the content found under each name, and the summary counts.
 */
#include "filenames/TFilenameChange.h"
#include "platform/RenameFile.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvex;
using namespace quorvex::filenames;
using quorvex::test::TempDir;

namespace {

// Converts UTF-8 literals, some with Czech letters, into QString.
QString u8(const char* text) { return QString::fromUtf8(text); }

// Keeps what the run reports, in order.
struct RecordingHost : FileNameRunHost {
    QStringList lines;
    QList<std::pair<int, QString>> renamedEntries;
    QList<engine::ResultRow> rows;
    FileNameRunSummary summary;
    void log(const QString& line) override { lines << line; }
    // Only the index and new path are kept; the old path is already in the test's own list.
    void renamed(int index, const QString&, const QString& newPath) override { renamedEntries.append({index, newPath}); }
    void resultRow(int, const engine::ResultRow& values) override { rows << values; }
    // Progress reports are not checked.
    void progress(int, int) override {}
    void runEnded(const FileNameRunSummary& s) override { summary = s; }
};

struct NameRun {
    RecordingHost host;
    void go(const QStringList& paths, const NameRule& rule, bool overwrite, bool czech = true) {
        // wait blocks until the run has ended, so every callback has reached host before the test
        // reads it.
        TFilenameChange worker({paths, rule, overwrite, czech}, host);
        worker.start();
        worker.wait();
    }
    // The status column of the rows, in the order the worker reported them.
    QStringList statuses() const {
        QStringList s;
        for (const engine::ResultRow& r : host.rows) s << r.status;
        return s;
    }
};

} // namespace

// renameNoReplace refuses an existing target and leaves both files as they were, yet renames a to
// A, a change of letter case only. renameReplacing then puts A in place of b in one call, and the
// name A is gone. From a missing source it fails with a message and b keeps its content.
TEST(RenameFile, NoReplaceRefusesAnExistingTargetAndReplaceIsOneStep) {
    TempDir dir;
    const QString a = dir.write("a", "A");
    const QString b = dir.write("b", "B");
    EXPECT_EQ(platform::renameNoReplace(a, b).outcome, platform::RenameResult::TargetExists);
    EXPECT_EQ(TempDir::read(a), "A");
    EXPECT_EQ(TempDir::read(b), "B");
    EXPECT_TRUE(platform::renameNoReplace(a, dir.file("A")).ok()); // a change of letter case
    EXPECT_EQ(TempDir::read(dir.file("A")), "A");
    EXPECT_TRUE(platform::renameReplacing(dir.file("A"), b).ok());
    EXPECT_EQ(TempDir::read(b), "A");
    EXPECT_FALSE(QFile::exists(dir.file("A")));
    const platform::RenameResult missing = platform::renameReplacing(dir.file("gone"), b);
    EXPECT_EQ(missing.outcome, platform::RenameResult::Failed);
    EXPECT_FALSE(missing.message.isEmpty());
    EXPECT_EQ(TempDir::read(b), "A"); // a failed replace leaves the target
}

// renameByLink also reports TargetExists for an existing target. On success the content is found
// under the new name only.
TEST(RenameFile, TheLinkWayNeverReplacesEither) {
    TempDir dir;
    const QString a = dir.write("a", "A");
    const QString b = dir.write("b", "B");
    EXPECT_EQ(platform::renameByLink(a, b).outcome, platform::RenameResult::TargetExists);
    EXPECT_EQ(TempDir::read(b), "B");
    EXPECT_TRUE(platform::renameByLink(a, dir.file("c")).ok());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(TempDir::read(dir.file("c")), "A");
}

// The three files and rule of the preview test, now renamed on disk. b.jpg holds no .txt, so it
// keeps its path and gets count 0x, while rows of renamed files carry the new path. The summary
// text ends each line with CR LF, and the last log line gives both counts on one line.
TEST(RenameRun, TheExampleListGetsTheNumbersThePreviewShows) {
    TempDir dir;
    const QStringList paths = {dir.write("a.txt", "a"), dir.write("b.jpg", "b"), dir.write("c.txt", "c")};
    NameRun run;
    run.go(paths, {u8(".txt"), u8("<01>.txt"), true, false}, false);
    EXPECT_EQ(run.statuses(), QStringList({u8("OK"), u8("text nenalezen"), u8("OK")}));
    EXPECT_EQ(TempDir::read(dir.file("a01.txt")), "a");
    EXPECT_EQ(TempDir::read(dir.file("c02.txt")), "c");
    EXPECT_EQ(run.host.rows[0].path, dir.file("a01.txt"));
    EXPECT_EQ(run.host.rows[1].path, paths[1]);
    EXPECT_EQ(run.host.rows[1].counts, u8("0x"));
    EXPECT_EQ(run.host.summary.searched, 3);
    EXPECT_EQ(run.host.summary.renamed, 2);
    EXPECT_EQ(run.host.summary.text, u8("prohledáno 3 souborů\r\npřejmenováno 2 souborů\r\n"));
    EXPECT_EQ(run.host.lines.last(), u8("prohledáno 3 souborů, přejmenováno 2"));
}

// Two files of one run that get one name: the second never replaces the first, whatever the
// overwrite option says; a file that was there before the run is replaced only with the option.
TEST(RenameRun, CollisionsWithAndWithoutOverwrite) {
    for (const bool overwrite : {false, true}) {
        TempDir dir;
        const QStringList paths = {dir.write("x1.txt", "1"), dir.write("x2.txt", "2"), dir.write("y3.txt", "3")};
        NameRun run;
        run.go(paths, {u8("??"), u8("z"), true, true}, overwrite, false); // all three become z.txt
        const QStringList s = run.statuses();
        EXPECT_EQ(s[0], u8("OK")) << overwrite;
        EXPECT_TRUE(s[1].startsWith(u8("another file of this run"))) << s[1].toStdString();
        EXPECT_EQ(TempDir::read(dir.file("z.txt")), "1");
        EXPECT_TRUE(s[2].startsWith(u8("another file of this run")));
        EXPECT_EQ(TempDir::read(paths[1]), "2");
        EXPECT_EQ(TempDir::read(paths[2]), "3");
        EXPECT_EQ(run.host.summary.errors, 2);
    }
    // b.txt exists before the run. Without overwrite the rename is refused with Chyba and nothing
    // moves; with it, a.txt replaces b.txt and its old name is gone.
    for (const bool overwrite : {false, true}) {
        TempDir dir;
        const QString a = dir.write("a.txt", "new");
        dir.write("b.txt", "before the run");
        NameRun run;
        run.go({a}, {u8("a"), u8("b"), true, false}, overwrite);
        EXPECT_EQ(run.statuses(), QStringList({overwrite ? u8("OK") : u8("Chyba")}));
        EXPECT_EQ(TempDir::read(dir.file("b.txt")), overwrite ? "new" : "before the run");
        EXPECT_EQ(QFile::exists(a), !overwrite);
        EXPECT_EQ(run.host.lines.size(), 2) << "one line for the file, one for the end";
    }
}

// Replacing 1 by <1> gives file1.txt again, since the counter starts at 1, so the status is OK and
// the file is left alone. After the link call, a.txt and b.txt are two names of one file. Renaming
// one onto the other is refused with a status starting Chyba:, and both names stay, with or
// without overwrite.
TEST(RenameRun, NothingIsTouchedWhenTheNameStaysOrNamesTheSameFile) {
    TempDir dir;
    const QString f = dir.write("file1.txt", "keep");
    const QString a = dir.write("a.txt", "same");
    // ASSERT, because the linked case below needs the second name.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(dir.file("b.txt")).constData()), 0);
    for (const bool overwrite : {false, true}) {
        NameRun run;
        run.go({f}, {u8("1"), u8("<1>"), true, false}, overwrite);
        EXPECT_EQ(run.statuses(), QStringList({u8("OK")}));
        EXPECT_EQ(TempDir::read(f), "keep");

        NameRun linked;
        linked.go({a}, {u8("a"), u8("b"), true, false}, overwrite);
        EXPECT_TRUE(linked.statuses()[0].startsWith(u8("Chyba: "))) << linked.statuses()[0].toStdString();
        EXPECT_TRUE(QFile::exists(a));
        EXPECT_TRUE(QFile::exists(dir.file("b.txt")));
    }
}

// The first path never exists, so it gives soubor nenalezen with count 0x. a.txt would get an
// empty name and is refused with a bare Chyba, and the file stays.
TEST(RenameRun, RefusalsMissingFilesAndUnsafeNames) {
    TempDir dir;
    const QStringList paths = {dir.file("gone.txt"), dir.write("a.txt", "a"), dir.write("b.txt", "b"),
                               dir.write("c.txt", "c")};
    NameRun run;
    // "a.txt" -> "" (empty), "b.txt" -> "/" inside, "c.txt" -> a name too long for the system.
    NameRule rule{u8("?.txt"), QString(), true, false};
    run.go(paths, rule, true);
    QStringList s = run.statuses();
    EXPECT_EQ(s[0], u8("soubor nenalezen"));
    EXPECT_EQ(run.host.rows[0].counts, u8("0x"));
    EXPECT_EQ(s[1], u8("Chyba"));
    EXPECT_TRUE(QFile::exists(paths[1]));

    NameRun slash;
    // The replace text puts a slash into the name, so the rename is refused. The false flag gives
    // the English Error.
    slash.go({paths[2]}, {u8("b"), u8("x/../../b"), true, false}, true, false);
    EXPECT_EQ(slash.statuses(), QStringList({u8("Error")}));
    EXPECT_TRUE(QFile::exists(paths[2]));

    NameRun longName;
    // Three hundred characters make a name the system refuses. The status is Chyba: followed by
    // the system's reason, and it counts as one error.
    longName.go({paths[3]}, {u8("c"), QString(300, u'c'), true, false}, false);
    EXPECT_TRUE(longName.statuses()[0].startsWith(u8("Chyba: "))) << longName.statuses()[0].toStdString();
    EXPECT_GT(longName.statuses()[0].size(), 8); // the system's reason follows
    EXPECT_EQ(longName.host.summary.errors, 1);
}

TEST(RenameRun, ReadOnlyFolderEndsWithTheSystemsReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
    TempDir dir;
    QDir().mkdir(dir.file("ro"));
    const QString f = dir.write("ro/a.txt", "a");
    ::chmod(QFile::encodeName(dir.file("ro")).constData(), 0555);
    NameRun run;
    run.go({f}, {u8("a"), u8("b"), true, false}, false, false);
    ::chmod(QFile::encodeName(dir.file("ro")).constData(), 0755);
    // The folder's rights come back right after the run, before any assertion can end the test, so
    // the temporary folder can still be removed. With English messages the status is the system's
    // own text.
    EXPECT_EQ(run.statuses()[0], u8("Permission denied"));
    EXPECT_TRUE(QFile::exists(f));
}
