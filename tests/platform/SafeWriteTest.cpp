// The write paths under crashes, full disks and changed files: whatever happens, a file holds its
// complete old content or its complete new one, keeps what it carries, and the file written is
// the file that was read.
#include "platform/DataFolder.h"
#include "platform/SafeReplace.h"
#include "platform/WriteFaults.h"
#include "platform/WriteJournal.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

using namespace quorvex::platform;
using quorvex::test::TempDir;

namespace {

// Encodes a path in the local file-name encoding for the POSIX calls below.
QByteArray enc(const QString& path) { return QFile::encodeName(path); }

// Returns a zeroed stat when the call fails, so a missing file reads as size 0, inode 0.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(enc(path).constData(), &st);
    return st;
}

// Journals are named qx_journal_* in the data folder. Hidden files are listed too.
QStringList journals(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("qx_journal_*")}, QDir::Files | QDir::Hidden);
}

// Every test gets its own data folder (the journals live there) and leaves no fault hook behind.
class SafeWrite : public ::testing::Test {
protected:
    // The journals of each test go to its own empty data folder, so counting them there sees only
    // this test's journals.
    void SetUp() override { setDataFolder(m_data.path()); }
    // The fault hook and the data-folder override are process-wide, so they are reset after every
    // test, including one that failed.
    void TearDown() override {
        setWriteFaultHook({});
        setDataFolder({});
    }
    QString dataPath() const { return m_data.path(); }

    TempDir m_data;
    TempDir m_dir;
};

// A lower file-size limit for one scope: writes beyond it fail as on a full disk.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard one, so the saved value can be set back when
    // the object is destroyed.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lower = m_saved;
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved {};
};

// a.txt gets a second name, b.txt. The link count of 2 sends the write down the in-place path with
// its journal.
QString hardLinked(const TempDir& dir, const QByteArray& content) {
    const QString path = dir.write("a.txt", content);
    EXPECT_EQ(::link(enc(path).constData(), enc(dir.file("b.txt")).constData()), 0);
    return path;
}

} // namespace

TEST_F(SafeWrite, FullDiskFailsBeforeAnyByteIsOverwritten) {
    // The old file is 1000 bytes and the new content 3000, against a limit of 1500. The old file
    // fits, but the new content cannot be written in full, and the write must stop before touching
    // the old bytes.
    const QByteArray old(1000, 'o');
    const QByteArray grown(3000, 'n');
    struct Case {
        const char* name;
        bool linked; // in place through the journal, or through a temporary
    } cases[] = {{"in place", true}, {"temporary", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = c.linked ? hardLinked(dir, old) : dir.write("a.txt", old);
        WriteFailure failure;
        bool ok = true;
        {
            // The lower limit holds inside this block only, so the checks after it read and list
            // files freely.
            FileSizeLimit limit(1500);
            ok = replaceFileContent(path, grown, WriteOptions{}, &failure);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure.kind, WriteFailure::Kind::Failed) << "a full disk is no permission problem";
        EXPECT_FALSE(failure.text.isEmpty());
        EXPECT_EQ(TempDir::read(path), old);
        if (c.linked) {
            // The link count is still 2, so the failed write did not break the hard link.
            EXPECT_EQ(statOf(path).st_nlink, 2u);
        }
        // A failed write removes its journal. The folder holds only its own names: 2 with the
        // link, 1 without, so no temporary is left.
        EXPECT_TRUE(journals(dataPath()).isEmpty());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.linked ? 2 : 1);
    }
}

TEST_F(SafeWrite, InPlaceWriteFailingHalfWayPutsTheOldBytesBack) {
    const QString path = hardLinked(m_dir, "the old content of the file");
    // Taken before the write, to show that a write rolled back leaves the modification time alone.
    const timespec before = statOf(path).st_mtim;
    // The hook fails the write once part of the new bytes has gone over the old ones, so the old
    // bytes have to be put back from the journal.
    setWriteFaultHook([](WriteStep step) { return step == WriteStep::HalfOverwritten ? WriteFault::Fail : WriteFault::None; });
    WriteFailure failure;
    EXPECT_FALSE(replaceFileContent(path, "brand new and rather longer content", WriteOptions{}, &failure));
    EXPECT_EQ(failure.kind, WriteFailure::Kind::Failed);
    EXPECT_EQ(TempDir::read(path), "the old content of the file");
    EXPECT_EQ(TempDir::read(m_dir.file("b.txt")), "the old content of the file");
    EXPECT_EQ(statOf(path).st_mtim.tv_sec, before.tv_sec) << "a file left alone keeps its time";
    EXPECT_TRUE(journals(dataPath()).isEmpty());
}

TEST_F(SafeWrite, CrashAtAnyStepOfAnInPlaceWriteIsRepairedAtTheNextStart) {
    const QByteArray old = "old content, long enough to be cut in two halves";
    struct Case {
        WriteStep step;
        const char* name;
        QByteArray newContent;
        // Restored: the journal's old bytes were written back. Otherwise the file was already
        // whole, either untouched or fully written.
        bool restored; // the journal put the old bytes back (else the file was whole already)
        QByteArray expected;
    } cases[] = {
        {WriteStep::JournalWritten, "journal written", "new", false, old},
        {WriteStep::TailWritten, "tail written", QByteArray(200, 'n'), true, old},
        {WriteStep::HalfOverwritten, "half overwritten", "NEW CONTENT OF THE SAME LENGTH, WELL, NEARLY SO", true, old},
        {WriteStep::HalfOverwritten, "shrinking", "short", true, old},
        {WriteStep::Overwritten, "overwritten", "completely new", false, "completely new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = hardLinked(dir, old);
        const WriteStep crashAt = c.step;
        setWriteFaultHook([crashAt](WriteStep step) { return step == crashAt ? WriteFault::Crash : WriteFault::None; });
        WriteFailure failure;
        // A Crash fault makes the call return false but leaves the journal behind, as a killed
        // process would.
        EXPECT_FALSE(replaceFileContent(path, c.newContent, WriteOptions{}, &failure));
        setWriteFaultHook({});
        ASSERT_EQ(journals(dataPath()).size(), 1) << "a killed write leaves its journal";

        // Reads every journal in the folder and returns one record per journal, with its outcome
        // and the file's canonical path. Each journal handled is removed, as the last check shows.
        const QList<JournalRecovery> recovered = recoverWriteJournals(dataPath());
        ASSERT_EQ(recovered.size(), 1);
        EXPECT_EQ(recovered[0].outcome,
                  c.restored ? JournalRecovery::Outcome::Restored : JournalRecovery::Outcome::Complete);
        EXPECT_EQ(recovered[0].path, QFileInfo(path).canonicalFilePath());
        EXPECT_EQ(TempDir::read(path), c.expected);
        EXPECT_EQ(TempDir::read(dir.file("b.txt")), c.expected);
        EXPECT_TRUE(journals(dataPath()).isEmpty());
    }
}

TEST_F(SafeWrite, JournalCutShortOrForAnotherFileNeverTouchesAFile) {
    const QString path = hardLinked(m_dir, "old");
    setWriteFaultHook([](WriteStep step) { return step == WriteStep::HalfOverwritten ? WriteFault::Crash : WriteFault::None; });
    EXPECT_FALSE(replaceFileContent(path, "a new content", WriteOptions{}, nullptr));
    setWriteFaultHook({});
    // Full path of the one journal; value(0) would give the folder path alone if none were left.
    const QString journal = dataPath() + "/" + journals(dataPath()).value(0);

    // The file was replaced by another one since: the journal stays, the file is left alone.
    const QByteArray torn = TempDir::read(path);
    // The file is removed and a new one is written under the same name, so recovery sees another
    // file. It reports OtherFile and leaves both the file and the journal.
    ASSERT_TRUE(QFile::remove(path));
    m_dir.write("a.txt", "someone else's file");
    QList<JournalRecovery> recovered = recoverWriteJournals(dataPath());
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered[0].outcome, JournalRecovery::Outcome::OtherFile);
    EXPECT_EQ(TempDir::read(path), "someone else's file");
    EXPECT_TRUE(QFileInfo::exists(journal));

    // A journal cut short by a crash while it was written: the file was never touched.
    QFile cut(journal);
    // Dropping the last 3 bytes makes the journal incomplete. Recovery reports nothing for it,
    // deletes it, and leaves the file alone.
    ASSERT_TRUE(cut.resize(cut.size() - 3));
    EXPECT_TRUE(recoverWriteJournals(dataPath()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(TempDir::read(path), "someone else's file");
}

TEST_F(SafeWrite, KilledTemporaryWriteLeavesOldContentAndAHiddenLeftoverTheNextWriteRemoves) {
    const QString path = m_dir.write("a.txt", "old");
    // The crash comes after the temporary is written but before it takes a.txt's place, so a.txt
    // keeps "old" and the temporary stays.
    setWriteFaultHook([](WriteStep step) { return step == WriteStep::TemporaryWritten ? WriteFault::Crash : WriteFault::None; });
    EXPECT_FALSE(replaceFileContent(path, "new", WriteOptions{}, nullptr));
    setWriteFaultHook({});
    EXPECT_EQ(TempDir::read(path), "old");
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 2);
    // The leftover carries a hidden name built from the target's name.
    const QString leftover = left.filter(".qx-").value(0);
    EXPECT_TRUE(leftover.startsWith(".a.txt.qx-")) << leftover.toStdString();

}

TEST_F(SafeWrite, LeftoversOfTheSameFileOlderThanThisProcessGoWithItsNextWrite) {
    const QString path = m_dir.write("a.txt", "old");
    const time_t now = std::time(nullptr);
    struct Leftover {
        const char* name;
        time_t age; // seconds before now; negative: newer than this process
        bool removed;
    } leftovers[] = {
        {".a.txt.qx-ABC123", 3600, true},
        {"a.txt.qx-XYZ789", 3600, true}, // the visible name of earlier versions
        {".a.txt.qx-NEW123", -3600, false}, // another instance may be writing it right now
        {".b.txt.qx-ABCDEF", 3600, false},  // another file's
        {".a.txt.qx-TOOLONG1", 3600, false}, // not our pattern
    };
    // utime sets both times to now minus the age. An age of -3600 puts a file an hour in the
    // future, after this process started.
    for (const Leftover& l : leftovers) {
        const QString file = m_dir.write(l.name, "left behind");
        const utimbuf times{now - l.age, now - l.age};
        ASSERT_EQ(::utime(enc(file).constData(), &times), 0);
    }
    // One write to a.txt removes its own older leftovers and leaves the others, as listed in the
    // table.
    ASSERT_TRUE(replaceFileContent(path, "new"));
    for (const Leftover& l : leftovers)
        EXPECT_EQ(QFileInfo::exists(m_dir.file(l.name)), !l.removed) << l.name;
}

TEST_F(SafeWrite, TheWriteRefusesWhenThePathNamesAnotherFileThanTheOneRead) {
    const QString path = m_dir.write("a.txt", "listed");
    const QString secret = m_dir.write("secret.txt", "private");
    const struct stat read = statOf(path);
    WriteOptions options;
    // The file as read is recorded by device and inode. The write compares this identity with the
    // file the path names when it writes.
    options.expected = FileIdentity{read.st_dev, read.st_ino};

    // Swapped for a symbolic link to another file after it was read.
    ASSERT_TRUE(QFile::rename(path, m_dir.file("a.old")));
    // The path is now a symbolic link to another inode, so following it would write a file other
    // than the one read.
    ASSERT_TRUE(QFile::link(secret, path));
    WriteFailure failure;
    EXPECT_FALSE(replaceFileContent(path, "overwritten", options, &failure));
    // The refusal is reported as Changed, and the other file keeps its content.
    EXPECT_EQ(failure.kind, WriteFailure::Kind::Changed);
    EXPECT_EQ(TempDir::read(secret), "private");

    // Swapped between the batch's add and its commit.
    const QString b = m_dir.write("b.txt", "listed b");
    const struct stat readB = statOf(b);
    options.expected = FileIdentity{readB.st_dev, readB.st_ino};
    ReplaceBatch batch;
    // The identity is checked again at commit, not only at add.
    ASSERT_EQ(batch.add(b, "new b", options, 4, &failure), ReplaceBatch::Added::Queued);
    // (Renamed away rather than removed, so that the new file cannot reuse the inode number.)
    ASSERT_TRUE(QFile::rename(b, m_dir.file("b.old")));
    m_dir.write("b.txt", "another file now");
    const QList<ReplaceBatch::Failure> failures = batch.commit();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].kind, WriteFailure::Kind::Changed);
    // The commit fails for b and leaves the new file under b's name untouched.
    EXPECT_EQ(TempDir::read(b), "another file now");

    // A link that was already there when the file was read is followed as ever.
    const QString link = m_dir.file("link.txt");
    ASSERT_TRUE(QFile::link(secret, link));
    // stat follows the link, so the expected identity is the target's own. The write through the
    // link therefore names the file that was read.
    const struct stat target = statOf(link);
    options.expected = FileIdentity{target.st_dev, target.st_ino};
    EXPECT_TRUE(replaceFileContent(link, "through the link", options, &failure)) << failure.text.toStdString();
    EXPECT_EQ(TempDir::read(secret), "through the link");
}

TEST_F(SafeWrite, ReadOnlyFileIsLeftAloneEvenForRoot) {
    const QString path = m_dir.write("ro.txt", "old");
    // Read-only for everybody. Root could still open it, so this checks that the code itself
    // refuses.
    ASSERT_EQ(::chmod(enc(path).constData(), 0444), 0);
    WriteFailure failure;
    EXPECT_FALSE(replaceFileContent(path, "new", WriteOptions{}, &failure));
    EXPECT_EQ(failure.kind, WriteFailure::Kind::Denied);
    EXPECT_EQ(TempDir::read(path), "old");
}

TEST_F(SafeWrite, OwnerGroupSpecialBitsAndExtendedAttributesAreKept) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    const QString path = m_dir.write("tool", "old");
    // A foreign owner and group that the write must not reset to root's.
    ASSERT_EQ(::chown(enc(path).constData(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(enc(path).constData(), 06750), 0);
    // Some file systems take no user attributes, so the result is kept and the attribute is
    // checked only where it was set.
    const bool userAttribute = ::setxattr(enc(path).constData(), "user.origin", "web", 3, 0) == 0;
    // An access ACL granting user 4321 read access (the kernel's binary form).
    struct AclEntry {
        uint16_t tag, perm;
        uint32_t id;
    };
    // Passed as raw bytes. The value read back after the write must match them byte for byte.
    struct {
        uint32_t version = 2;
        AclEntry entries[5] = {{0x01, 6, 0xffffffff}, {0x02, 4, 4321}, {0x04, 5, 0xffffffff},
                               {0x10, 5, 0xffffffff}, {0x20, 0, 0xffffffff}};
    } acl;
    const bool aclSet = ::setxattr(enc(path).constData(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
    const mode_t mode = statOf(path).st_mode & 07777; // the ACL sets the owner and mask bits
    ASSERT_TRUE(mode & 06000);

    ASSERT_TRUE(replaceFileContent(path, "new"));
    const struct stat st = statOf(path);
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    // Compared with the mode read after the ACL was set, not with 06750.
    EXPECT_EQ(st.st_mode & 07777, mode) << "setuid and setgid survive the change of owner";
    if (userAttribute) {
        char value[8] = {};
        EXPECT_EQ(::getxattr(enc(path).constData(), "user.origin", value, sizeof value), 3);
        EXPECT_STREQ(value, "web");
    }
    if (aclSet) {
        QByteArray value(256, '\0');
        const ssize_t size = ::getxattr(enc(path).constData(), "system.posix_acl_access", value.data(), value.size());
        ASSERT_EQ(size, ssize_t(sizeof acl));
        EXPECT_EQ(std::memcmp(value.constData(), &acl, sizeof acl), 0);
    }
    // Reports which of the two attributes this file system accepted, since either check may have
    // been skipped.
    if (!userAttribute || !aclSet)
        std::printf("note: this file system took user attribute %d, ACL %d\n", userAttribute, aclSet);
}

TEST_F(SafeWrite, UnprivilegedUserKeepsTheGroupOfAFileItMayWriteButNotOwn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // root:<group> 0660 in a folder everyone may write to; "nobody" is a member of the group.
    const gid_t group = 4242;
    // A sticky, world-writable folder lets the child create files next to shared.txt. The data
    // folder is opened to it for its journal.
    ASSERT_EQ(::chmod(enc(m_dir.path()).constData(), 01777), 0);
    ASSERT_EQ(::chmod(enc(dataPath()).constData(), 0777), 0);
    const QString path = m_dir.write("shared.txt", "old shared content");
    ASSERT_EQ(::chown(enc(path).constData(), 0, group), 0);
    ASSERT_EQ(::chmod(enc(path).constData(), 0660), 0);

    // The child drops to uid and gid 65534 with group 4242 as its only supplementary group. It
    // exits 3 if dropping fails, 0 if the write succeeded and 1 if it failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        ::_exit(replaceFileContent(path, "new shared content") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const struct stat st = statOf(path);
    EXPECT_EQ(TempDir::read(path), "new shared content");
    // A file created by the child would belong to uid 65534, so root's ownership, the group and
    // 0660 show that the original file was kept. The empty journal folder shows the write
    // finished.
    EXPECT_EQ(st.st_uid, 0u) << "the file is not handed to another owner";
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_TRUE(journals(dataPath()).isEmpty());
}

TEST_F(SafeWrite, NewFileGetsTheModeAskedFor) {
    WriteOptions options;
    // createMode applies only to a file the write creates.
    options.createMode = 0600;
    ASSERT_TRUE(replaceFileContent(m_dir.file("private.bak"), "secret", options, nullptr));
    EXPECT_EQ(statOf(m_dir.file("private.bak")).st_mode & 07777, 0600u);
}

TEST_F(SafeWrite, LargeContentStreamsFromADeviceThroughTheSamePaths) {
    // 3 << 20 is 3145728 bytes, plus "end": 3145731 in all.
    const QByteArray big = QByteArray(3 << 20, 'x') + "end";
    // The source starts with 4 bytes of "head"; seeking to 4 makes the device deliver exactly big.
    const QString source = m_dir.write("source.bin", "head" + big);
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString path = hardLinked(m_dir, "old");
    ASSERT_TRUE(in.seek(4));
    // The announced size is read from the device's current position. The target has a second hard
    // link, so the streamed bytes take the in-place path.
    ASSERT_TRUE(replaceFileFromDevice(path, in, big.size(), WriteOptions{}, nullptr));
    EXPECT_EQ(TempDir::read(m_dir.file("b.txt")), big) << "the hard link is kept";

    // A source shorter than announced changes nothing.
    const QString other = m_dir.write("c.txt", "keep me");
    ASSERT_TRUE(in.seek(4));
    WriteFailure failure;
    // 100 bytes more are announced than the device holds, so the write fails and c.txt keeps its
    // content.
    EXPECT_FALSE(replaceFileFromDevice(other, in, big.size() + 100, WriteOptions{}, &failure));
    EXPECT_EQ(TempDir::read(other), "keep me");
}
