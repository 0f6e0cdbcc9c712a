/*
 * Tests the backup engine: the bytes of a record start and of the header line, copies placed next
 * to a file under a free versioned name, and the shared backup file with its side index. The
 * shared file needs its calls in order. open takes the file for one run, and prepareForTextFile or
 * the first appendRecord decide when earlier content is emptied and the header written.
 * markCommitting and sync update the index, and close releases the file for another object. Helper
 * classes change process-wide state for one scope, namely the file size limit and the umask, and
 * their destructors put it back. The last tests map dialog button numbers to answers.
 */
#include "engine/Backup.h"

#include "engine/BackupIndex.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace quorvex;
using namespace quorvex::engine;
using quorvex::test::EnvScope;
using quorvex::test::TempDir;

namespace {

// Every record start begins with these four bytes.
const QByteArray kSig("\x05\x04\x03\x02", 4);

// The header's fixed text as Windows-1250 bytes.
const QByteArray kHeaderText("Z\xC1LOHOVAC\xCD SOUBOR pro QUORVEX 5.3 64bit, vytvo\xF8"
                             "eno ");

// Limits the size of files this process may write, so that writing runs out of room the way a
// full disk does (EFBIG instead of a signal).
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // again. SIGXFSZ is ignored before the limit drops, so no write can hit the limit while the
    // default action is still set.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // The old limit is restored before the old handler, so the signal stays ignored for as long as
    // the low limit is in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // Holds both the soft and the hard value read by getrlimit.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Sets the process's umask for one test.
class Umask {
public:
    // ::umask returns the previous mask, which is kept for the destructor.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// Keeps the permission, set-id and sticky bits. A stat failure gives mode_t(-1), which matches no
// expected mode.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Format pieces

TEST(BackupFormat, RecordStartIsSignatureBase64OfUtf8PathAndCr) {
    struct Case {
        QString path;
        QByteArray base64;
    };
    const Case cases[] = {
        {QStringLiteral("/tmp/a.txt"), "L3RtcC9hLnR4dA=="},
        {QStringLiteral("/home/jana/Dokumenty/zpráva č.1.txt"),
         "L2hvbWUvamFuYS9Eb2t1bWVudHkvenByw6F2YSDEjS4xLnR4dA=="},
    };
    // The non-ASCII path checks that the base64 is taken from the UTF-8 bytes of the path.
    for (const Case& c : cases)
        EXPECT_EQ(backupRecordStart(c.path), kSig + c.base64 + '\r') << c.path.toStdString();
}

TEST(BackupFormat, HeaderLineInAnsiWithRegionalDateAndLongTimeWithoutZone) {
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 3));
    // The date follows the locale's short format and the time its long format without zone, so the
    // two locales differ in field order and in the AM marker.
    EXPECT_EQ(backupHeaderLine(when, QLocale(QStringLiteral("cs_CZ"))), kHeaderText + "07.03.24 9:05:03\r\n");
    EXPECT_EQ(backupHeaderLine(when, QLocale(QStringLiteral("en_US"))),
              kHeaderText + "3/7/24 9:05:03 AM\r\n");

    // Another code page: "ř" does not exist in Windows-1252.
    EnvScope cp("QUORVEX_ANSI_CODEPAGE", "windows-1252");
    // Only the missing character turns into "?"; the other bytes of the fixed text stay as they
    // were.
    EXPECT_EQ(backupHeaderLine(when, QLocale(QStringLiteral("cs_CZ"))),
              QByteArray("Z\xC1LOHOVAC\xCD SOUBOR pro QUORVEX 5.3 64bit, vytvo?eno 07.03.24 9:05:03\r\n"));
}

TEST(BackupFormat, CopyNameTakesFirstFreeVersion) {
    struct Case {
        const char* name;
        QStringList existing;
        bool versioned;
        QString expected;
    };
    // Without versions the plain .bak name is returned even if it exists. With versions the first
    // missing name from .bak, .bak1 and so on is taken, so the gap case gets .bak1 although .bak2
    // exists.
    const Case cases[] = {
        {"nothing yet", {}, true, "r.txt.bak"},
        {"no versions replaces", {"r.txt.bak"}, false, "r.txt.bak"},
        {"first version", {"r.txt.bak"}, true, "r.txt.bak1"},
        {"third version", {"r.txt.bak", "r.txt.bak1"}, true, "r.txt.bak2"},
        {"gap is reused", {"r.txt.bak", "r.txt.bak2"}, true, "r.txt.bak1"},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case keeps one case's files out of the next.
        TempDir dir;
        for (const QString& name : c.existing)
            dir.write(name, "x");
        EXPECT_EQ(backupCopyName(dir.file("r.txt"), c.versioned), dir.file(c.expected)) << c.name;
    }
}

TEST(BackupFormat, DanglingLinkTakesItsName) {
    TempDir dir;
    dir.write("r.txt.bak", "x");
    // The link's target never exists, yet the name still counts as taken, so .bak2 comes next.
    ASSERT_TRUE(QFile::link(dir.file("gone"), dir.file("r.txt.bak1")));
    EXPECT_EQ(backupCopyName(dir.file("r.txt"), true), dir.file("r.txt.bak2"));
}

// ---------------------------------------------------------------------------------------------
// Copies next to the file

TEST(BackupCopy, VersionedRunsKeepEveryEarlierCopy) {
    TempDir dir;
    const QString path = dir.file("report.txt");
    // Each versioned call takes the next free name, so .bak keeps the earliest content.
    for (const QByteArray content : {"first", "second", "third"})
        ASSERT_TRUE(writeBackupCopy(path, true, content));
    EXPECT_EQ(TempDir::read(path + ".bak"), "first");
    EXPECT_EQ(TempDir::read(path + ".bak1"), "second");
    EXPECT_EQ(TempDir::read(path + ".bak2"), "third");
    EXPECT_FALSE(QFileInfo::exists(path + ".bak3"));
}

TEST(BackupCopy, ShorterCopyLeavesNoBytesOfTheLongerOne) {
    TempDir dir;
    const QString path = dir.file("report.txt");
    // The old copy is far longer than the new content. Reading back exactly "short" shows that no
    // tail of the old bytes remains.
    dir.write("report.txt.bak", QByteArray(5000, 'L'));
    ASSERT_TRUE(writeBackupCopy(path, false, "short"));
    EXPECT_EQ(TempDir::read(path + ".bak"), "short");
}

TEST(BackupCopy, FailureLeavesReasonAndNoCopy) {
    TempDir dir;
    QString error;
    // The parent directory does not exist, so the copy cannot be written and a reason must be
    // given.
    EXPECT_FALSE(writeBackupCopy(dir.file("missing/report.txt"), false, "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(BackupCopy, CopyIsNoMoreReadableThanItsFile) {
    // Under umask 022 a newly created file would be 0644, so the private results below come from
    // the file's mode, not from the umask.
    const Umask mask(022);
    struct Case {
        const char* name;
        mode_t file;
        mode_t existingCopy; // 0: no copy yet
        mode_t expected;
    };
    // In these cases the copy never gains a permission bit that the file or an existing copy
    // lacks, and the set-user-id bit is dropped. For example, 04755 yields 0755, and an old 0600
    // copy of a 0644 file stays 0600.
    const Case cases[] = {
        {"private file", 0600, 0, 0600},
        {"group-readable file", 0640, 0, 0640},
        {"set-user-id program", 04755, 0, 0755},
        {"older copy from when the file was public", 0600, 0644, 0600},
        {"older private copy of a public file stays private", 0644, 0600, 0600},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString path = dir.write("report.txt", "now");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.file), 0);
        if (c.existingCopy) {
            dir.write("report.txt.bak", "older copy");
            ASSERT_EQ(::chmod(QFile::encodeName(path + ".bak").constData(), c.existingCopy), 0);
        }
        ASSERT_TRUE(writeBackupCopy(path, false, "secret")) << c.name;
        EXPECT_EQ(TempDir::read(path + ".bak"), "secret") << c.name;
        EXPECT_EQ(modeOf(path + ".bak"), c.expected) << c.name << " mode " << std::oct << modeOf(path + ".bak");
    }
}

// ---------------------------------------------------------------------------------------------
// The common backup file

class CommonBackup : public ::testing::Test {
protected:
    // dir is declared before fileName, so it is built first and fileName can be taken from it.
    TempDir dir;
    QString fileName = dir.file("qx_zaloha.dat");
    QByteArray bytes() const { return TempDir::read(fileName); }
};

TEST_F(CommonBackup, RunWritesHeaderOnceAndRecordsInOrderOfChange) {
    dir.write("qx_zaloha.dat", "records of an earlier run");
    const QByteArray binary("a\r\nb\0\x05\x04\x03\xFF", 9);
    CommonBackupFile backup;
    ASSERT_TRUE(backup.open(fileName));
    backup.prepareForTextFile(); // first file: no change
    backup.prepareForTextFile(); // second file: changed
    ASSERT_TRUE(backup.appendRecord("/data/b.txt", binary));
    backup.prepareForTextFile(); // third file: changed
    ASSERT_TRUE(backup.appendRecord("/data/c.txt", "ccc"));
    EXPECT_TRUE(backup.headerWritten());
    backup.close();

    const QByteArray all = bytes();
    // Records follow each other directly, and binary content with CR LF, NUL and signature bytes
    // is kept unchanged.
    const QByteArray records =
        backupRecordStart("/data/b.txt") + binary + backupRecordStart("/data/c.txt") + "ccc";
    ASSERT_TRUE(all.startsWith(kHeaderText));
    ASSERT_TRUE(all.endsWith(records));
    // Everything before the records must be one header line, with exactly one CR LF at its end, so
    // no text of the earlier run remains.
    const QByteArray header = all.left(all.size() - records.size());
    EXPECT_TRUE(header.endsWith("\r\n"));
    EXPECT_EQ(header.count("\r\n"), 1);
}

TEST_F(CommonBackup, EmptiedOnlyWhenTheRunReachesATextFile) {
    struct Case {
        const char* name;
        int textFiles;
        QByteArray expected;
    };
    // Without any text file, both files keep the earlier run. With text files but no record, both
    // are emptied and no header is written.
    const Case cases[] = {
        {"no text file keeps the last backup", 0, "earlier"},
        {"text files without a change leave it empty", 3, ""},
    };
    for (const Case& c : cases) {
        dir.write("qx_zaloha.dat", "earlier");
        dir.write("qx_zaloha.idx", "earlier");
        CommonBackupFile backup;
        ASSERT_TRUE(backup.open(fileName));
        for (int i = 0; i < c.textFiles; ++i)
            backup.prepareForTextFile();
        backup.close();
        EXPECT_EQ(bytes(), c.expected) << c.name;
        EXPECT_EQ(TempDir::read(dir.file("qx_zaloha.idx")), c.expected) << c.name; // emptied together
    }
}

TEST_F(CommonBackup, FirstRecordReplacesAnEarlierRunEvenWithoutPreparation) {
    dir.write("qx_zaloha.dat", "earlier");
    CommonBackupFile backup;
    ASSERT_TRUE(backup.open(fileName));
    // An append without a prior prepareForTextFile still empties the earlier run and writes the
    // header first.
    ASSERT_TRUE(backup.appendRecord("/a", "A"));
    backup.close();
    EXPECT_TRUE(bytes().startsWith(kHeaderText));
    EXPECT_TRUE(bytes().endsWith(backupRecordStart("/a") + "A"));
}

TEST_F(CommonBackup, OpenClearsReadOnlyAndCreatesMissingFile) {
    dir.write("qx_zaloha.dat", "old");
    // Gives read-only access for owner and group, so open has to add the owner write bit before it
    // can write.
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    CommonBackupFile backup;
    ASSERT_TRUE(backup.open(fileName));
    EXPECT_TRUE(QFile::permissions(fileName) & QFileDevice::WriteOwner);
    backup.close();

    // The same object is reused after close, and the missing directories on the path are created.
    const QString fresh = dir.file("new/folder/qx_zaloha.dat");
    ASSERT_TRUE(backup.open(fresh));
    EXPECT_TRUE(QFileInfo::exists(fresh));
}

TEST_F(CommonBackup, BackupAndIndexArePrivate) {
    const Umask mask(022);
    const QString index = dir.file("qx_zaloha.idx");
    // Both new and existing files must end up 0600, although umask 022 would make new ones 0644.
    for (const bool existed : {false, true}) {
        QFile::remove(fileName);
        QFile::remove(index);
        if (existed) {
            dir.write("qx_zaloha.dat", "earlier");
            dir.write("qx_zaloha.idx", "earlier");
        }
        CommonBackupFile backup;
        ASSERT_TRUE(backup.open(fileName));
        EXPECT_EQ(modeOf(fileName), mode_t(0600)) << existed;
        EXPECT_EQ(modeOf(index), mode_t(0600)) << existed;
    }
}

TEST_F(CommonBackup, IndexDescribesEachRecordAfterItIsWritten) {
    TempDir files;
    const QString a = files.write("a.txt", "now");
    ASSERT_TRUE(QFile::link(a, files.file("link.txt")));
    const QByteArray content("old\0\x05\x04\x03\x02", 8);
    CommonBackupFile backup;
    ASSERT_TRUE(backup.open(fileName));
    // An id with no record behind it is refused.
    EXPECT_FALSE(backup.markCommitting(0)); // no record yet
    backup.prepareForTextFile();
    // The record goes in through a symlink, so its index entry must describe the file the link
    // points to.
    ASSERT_TRUE(backup.appendRecord(files.file("link.txt"), content));
    const int first = backup.lastRecordId();
    ASSERT_TRUE(backup.markCommitting(first));
    ASSERT_TRUE(backup.appendRecord("/missing/b.txt", "B"));
    EXPECT_NE(backup.lastRecordId(), first);
    // An id past the last record is also refused.
    EXPECT_FALSE(backup.markCommitting(backup.lastRecordId() + 1));
    EXPECT_TRUE(backup.sync());

    const QByteArray all = bytes();
    const auto index = readBackupIndex(backupIndexPath(fileName));
    ASSERT_TRUE(index.has_value());
    EXPECT_TRUE(all.startsWith(index->headerLine));
    EXPECT_TRUE(index->headerLine.startsWith(kHeaderText));
    ASSERT_EQ(index->entries.size(), 2);

    const BackupIndexEntry& e = index->entries[0];
    const QByteArray start = backupRecordStart(files.file("link.txt"));
    // offset and length cover the record start together with the content, and the hash below is
    // taken over that same span.
    EXPECT_EQ(all.mid(e.offset, e.length), start + content);
    EXPECT_EQ(e.hash, QCryptographicHash::hash(start + content, kBackupRecordHash));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    // stat follows the link, so the identity is the target's device and inode.
    EXPECT_EQ(e.identity, (platform::FileIdentity{st.st_dev, st.st_ino}));
    EXPECT_EQ(e.canonicalPath, QFileInfo(a).canonicalFilePath()); // the link resolved
    EXPECT_TRUE(e.committed);

    // For a path that does not exist, the identity stays default and the canonical path empty.
    // That record was never marked, so it is not committed.
    const BackupIndexEntry& missing = index->entries[1];
    EXPECT_EQ(missing.path, "/missing/b.txt");
    // Entries are contiguous, and the last one ends exactly at the end of the file.
    EXPECT_EQ(missing.offset, e.offset + e.length);
    EXPECT_EQ(missing.offset + missing.length, all.size());
    EXPECT_EQ(missing.identity, platform::FileIdentity{});
    EXPECT_TRUE(missing.canonicalPath.isEmpty());
    EXPECT_FALSE(missing.committed);

    // After close, both sync and markCommitting fail.
    backup.close();
    EXPECT_FALSE(backup.sync());
    EXPECT_FALSE(backup.markCommitting(first));
}

TEST_F(CommonBackup, DamagedIndexLineEndsTheReading) {
    CommonBackupFile backup;
    ASSERT_TRUE(backup.open(fileName));
    for (const char* path : {"/a", "/b", "/c"}) {
        ASSERT_TRUE(backup.appendRecord(path, "x"));
        ASSERT_TRUE(backup.markCommitting(backup.lastRecordId()));
    }
    backup.close();
    const QString indexName = backupIndexPath(fileName);
    QByteArray index = TempDir::read(indexName);
    // second points at the 'R' just after the newline, and + 4 skips "R 1 " to reach the offset
    // field. Writing 8 over a 9 and 9 over anything else guarantees the byte changes.
    const qsizetype second = index.indexOf("\nR 1 ") + 1;
    index[second + 4] = index[second + 4] == '9' ? '8' : '9'; // a changed digit in the second record's offset
    dir.write("qx_zaloha.idx", index);
    const auto read = readBackupIndex(indexName);
    // Reading keeps the entries before the damaged line and drops that line and every one after
    // it, so only /a is left.
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->entries.size(), 1);
    EXPECT_EQ(read->entries[0].path, "/a");

    // Keeps the first line minus its last character and nothing after it. A damaged first line
    // makes the whole index unreadable.
    dir.write("qx_zaloha.idx", index.left(index.indexOf('\n') - 1)); // first line cut off
    EXPECT_FALSE(readBackupIndex(indexName).has_value());
}

TEST_F(CommonBackup, OpenFailsWhenHeldByAnotherRunOrUnreachable) {
    CommonBackupFile first;
    ASSERT_TRUE(first.open(fileName));
    CommonBackupFile second;
    QString error;
    // The first object still holds the file, so this open fails with a reason. After first.close()
    // the same second object succeeds.
    EXPECT_FALSE(second.open(fileName, &error));
    EXPECT_FALSE(error.isEmpty());
    first.close();
    EXPECT_TRUE(second.open(fileName));

    dir.write("plain", "x");
    error.clear();
    CommonBackupFile third;
    // "plain" is a regular file and cannot act as a directory, so open fails and the object stays
    // closed.
    EXPECT_FALSE(third.open(dir.file("plain/qx_zaloha.dat"), &error));
    EXPECT_FALSE(third.isOpen());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CommonBackup, FailedRecordLeavesNoHalfRecordBehind) {
    CommonBackupFile backup;
    ASSERT_TRUE(backup.open(fileName));
    backup.prepareForTextFile();
    {
        // The first record fails: nothing stays, and the next one still gets the header.
        FileSizeLimit limit(4096);
        QString error;
        // The 10000-byte content cannot fit under the 4096-byte limit, so the write fails partway.
        // The file is left empty and the header counts as unwritten, so the next successful append
        // writes it.
        EXPECT_FALSE(backup.appendRecord("/big0", QByteArray(10000, 'x'), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(backup.headerWritten());
        EXPECT_EQ(QFileInfo(fileName).size(), 0);
        ASSERT_TRUE(backup.appendRecord("/a", "A"));
        const qint64 afterFirst = QFileInfo(fileName).size();
        EXPECT_FALSE(backup.appendRecord("/big", QByteArray(10000, 'x')));
        // The failed record is cut back to the end of the last good record, not left half written.
        EXPECT_EQ(QFileInfo(fileName).size(), afterFirst);
    }
    // The limit was lifted at the end of the block. This prepareForTextFile leaves the /a record
    // in place.
    backup.prepareForTextFile();
    ASSERT_TRUE(backup.appendRecord("/b", "B"));
    backup.close();
    EXPECT_TRUE(bytes().endsWith(backupRecordStart("/a") + "A" + backupRecordStart("/b") + "B"));
    EXPECT_EQ(bytes().count(kHeaderText), 1);
    // The index lost the failed records' entries together with them.
    const auto index = readBackupIndex(backupIndexPath(fileName));
    ASSERT_TRUE(index.has_value());
    ASSERT_EQ(index->entries.size(), 2);
    EXPECT_EQ(index->entries[1].path, "/b");
    // The last entry ends exactly at the file's end, so no entry points into the rolled-back
    // bytes.
    EXPECT_EQ(index->entries[1].offset + index->entries[1].length, bytes().size());
}

TEST_F(CommonBackup, AppendWithoutOpenFileFails) {
    CommonBackupFile backup;
    QString error;
    // Appending before any open fails with a reason instead of writing.
    EXPECT_FALSE(backup.appendRecord("/a", "A", &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The failure question

TEST(BackupFailure, QuestionForms) {
    // true selects the four-button form with "Try again", and false selects the three-button form.
    const BackupFailureQuestion four = backupFailureQuestion("/d/qx_zaloha.dat", true);
    EXPECT_EQ(four.caption, (LocalText{"Chyba zálohování", "Backup Error"}));
    EXPECT_EQ(four.text, (LocalText{"Nelze vytvořit nebo otevřít zálohovací soubor\r\n/d/qx_zaloha.dat",
                                    "Cannot create or open backup file\r\n/d/qx_zaloha.dat"}));
    EXPECT_EQ(four.buttons, (QList<LocalText>{{"Ignorovat", "Ignore"},
                                              {"Zkusit znovu", "Try again"},
                                              {"Vypnout zálohování", "Disable Backup"},
                                              {"Přerušit nahrazování", "Abort Replacement"}}));
    EXPECT_EQ(four.height, 140);
    // enterAnswer and escAnswer are 1-based button numbers. Enter picks the third button, Disable
    // Backup, and Esc picks the first, Ignore.
    EXPECT_EQ(four.enterAnswer, 3);
    EXPECT_EQ(four.escAnswer, 1);

    const BackupFailureQuestion three = backupFailureQuestion("/d/x.bak", false);
    EXPECT_EQ(three.text.en, "Cannot create or open backup file\r\n/d/x.bak");
    EXPECT_EQ(three.buttons, (QList<LocalText>{{"Ignorovat", "Ignore"},
                                               {"Vypnout zálohování", "Disable Backup"},
                                               {"Přerušit nahrazování", "Abort Replacement"}}));
    // In the three-button form, Enter means Ignore and Esc means Disable Backup.
    EXPECT_EQ(three.enterAnswer, 1);
    EXPECT_EQ(three.escAnswer, 2);
}

TEST(BackupFailure, AnswersAndTheCloseRuleOfEachForm) {
    using A = BackupFailureAnswer;
    struct Case {
        int answer;
        A four;
        A three;
    };
    // The answer is the 1-based button number, so 2 means Try again with four buttons and Disable
    // Backup with three. Closing the dialog (-1) means Abort Replacement with four buttons but
    // Ignore with three. Answer 4, which has no button in the three-button form, also gives Ignore
    // there.
    const Case cases[] = {
        {1, A::Ignore, A::Ignore},
        {2, A::TryAgain, A::DisableBackup},
        {3, A::DisableBackup, A::AbortReplacement},
        {4, A::AbortReplacement, A::Ignore},
        {-1, A::AbortReplacement, A::Ignore},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backupFailureAnswer(c.answer, true), c.four) << c.answer;
        EXPECT_EQ(backupFailureAnswer(c.answer, false), c.three) << c.answer;
    }
}
