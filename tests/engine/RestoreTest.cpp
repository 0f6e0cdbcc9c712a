/*
 * Tests the backup-file reader and the restore that writes backed-up contents back to their paths.
 * A fixture keeps a data folder holding the backup qx_zaloha.dat and a separate folder for the
 * files being restored. Backups are written either the way a run writes them, through
 * CommonBackupFile, or as raw bytes built from backupRecordStart. Scan tests check
 * scanBackupFile's paths, content offsets and lengths against the file's bytes. Restore tests
 * drive restoreFromBackup with a FakeHost that records the question, the answer, log lines,
 * messages and progress calls, while restoreQuestion is checked on its own for text and height.
 */
#include "engine/Restore.h"

#include "engine/Backup.h"
#include "engine/RestoreTestHost.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::engine;
using quorvex::test::FakeHost;
using quorvex::test::TempDir;

namespace {

// Each test gets fresh data and files folders. backupName is the backup inside the data folder,
// the name restoreFromBackup expects there, as the missing-file message below shows.
class Restore : public ::testing::Test {
protected:
    TempDir data;
    TempDir files;
    QString backupName = data.file("qx_zaloha.dat");

    // Writes a backup the way a run does: one record per (path, content before the change),
    // each marked before the file would get its new content.
    void backUp(const QList<QPair<QString, QByteArray>>& records) {
        // For each record, the backup is prepared, then the path and bytes are appended, then the
        // record is marked committing, in that order.
        CommonBackupFile backup;
        ASSERT_TRUE(backup.open(backupName));
        for (const auto& [path, content] : records) {
            backup.prepareForTextFile();
            ASSERT_TRUE(backup.appendRecord(path, content));
            ASSERT_TRUE(backup.markCommitting(backup.lastRecordId()));
        }
    }
    // Writes a backup file from raw bytes.
    void rawBackup(const QByteArray& bytes) { data.write("qx_zaloha.dat", bytes); }

    // Scans backupName and returns the records. A scan error is reported as a non-fatal failure
    // along with its text.
    QList<BackupRecord> scan() {
        const BackupScan s = scanBackupFile(backupName);
        EXPECT_TRUE(s.ok) << s.errorText.toStdString();
        return s.records;
    }
    QByteArray contentOf(const BackupRecord& r) {
        // Records hold an offset and a length rather than bytes, so the content is cut from the
        // file as it is on disk.
        return TempDir::read(backupName).mid(r.contentOffset, r.contentLength);
    }
};

// A record carries no length field: it is its start bytes followed directly by the content, and
// the scan ends it where the next record start or the end of the file comes.
QByteArray record(const QString& path, const QByteArray& content) {
    return backupRecordStart(path) + content;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The scan

TEST_F(Restore, ScanFindsRecordsBehindTheHeaderWithTheirExactContent) {
    // A real backup opens with a header line, which the scan must step over before the first
    // record.
    const QByteArray header = backupHeaderLine(QDateTime::currentDateTime());
    rawBackup(header + record("/a.txt", "first\r\n") + record("/b.txt", "") + record("/c.txt", "last"));
    QList<qint64> positions;
    // The callback gets the offset where each record starts: header.size() for /a.txt, then that
    // plus the whole /a.txt record, then that plus the empty /b.txt record.
    const BackupScan s = scanBackupFile(backupName, [&](qint64 p) { positions << p; });
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.records.size(), 3);
    EXPECT_EQ(s.records[0].path, "/a.txt");
    EXPECT_EQ(contentOf(s.records[0]), "first\r\n");
    EXPECT_EQ(s.records[1].path, "/b.txt");
    // An empty content still gives a record, of length 0.
    EXPECT_EQ(s.records[1].contentLength, 0);
    EXPECT_EQ(contentOf(s.records[2]), "last");
    EXPECT_FALSE(s.moreRecords);
    const qint64 second = header.size() + record("/a.txt", "first\r\n").size();
    EXPECT_EQ(positions, (QList<qint64>{header.size(), second, second + record("/b.txt", "").size()}));
}

TEST_F(Restore, ScanContentAroundSignatureLikeBytes) {
    // Content that holds the signature bytes but no record start after them stays whole;
    // only a signature followed by the Base64 of an absolute path and CR starts a record.
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The signature bytes that open a record start.
    const QByteArray sig("\x05\x04\x03\x02", 4);
    const Case cases[] = {
        {"binary after signature", "ab" + sig + QByteArray("\x00\xFF\r\n", 4) + "cd"},
        {"relative path", "ab" + sig + QByteArray("YS50eHQ=") + "\rcd"}, // "a.txt"
        {"not UTF-8", "ab" + sig + QByteArray("L/8=") + "\rcd"},         // "/\xFF"
        {"no CR to the end", "ab" + sig + QByteArray("L2EudHh0")},
        {"signature at the end", "ab" + sig},
        {"empty name", "ab" + sig + "\rcd"},
        {"partial signature", "ab" + sig.left(3) + "\x05"},
    };
    for (const Case& c : cases) {
        // Each content sits in a record followed by a /y record, so a content that is wrongly
        // split or run on would change the record count or either content.
        rawBackup(record("/x", c.content) + record("/y", "Y"));
        const QList<BackupRecord> records = scan();
        ASSERT_EQ(records.size(), 2) << c.name;
        EXPECT_EQ(contentOf(records[0]), c.content) << c.name;
        EXPECT_EQ(contentOf(records[1]), "Y") << c.name;
    }
}

TEST_F(Restore, ScanSplitsAtARecordStartInsideContent) {
    // The format has no lengths: a content holding a complete record start is read as two records.
    rawBackup(record("/x", "ab" + record("/inner", "cd")));
    const QList<BackupRecord> records = scan();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(contentOf(records[0]), "ab");
    EXPECT_EQ(records[1].path, "/inner");
}

TEST_F(Restore, ScanRestartsAtAByteThatBreaksThePrefix) {
    // The content ends in two partial signature prefixes, each broken by a byte that itself opens
    // the signature, and the last one runs straight into the /y record's real start. The scan must
    // restart at the breaking byte to find /y and keep these four bytes in /x.
    rawBackup(record("/x", "a\x05\x05\x04") + record("/y", "Y"));
    const QList<BackupRecord> records = scan();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(contentOf(records[0]), "a\x05\x05\x04");
}

TEST_F(Restore, ScanReadsAcrossBlockBoundaries) {
    // Records placed so that a signature and a name straddle the reader's 1 MiB blocks.
    const qint64 block = 1 << 20;
    for (const qint64 shift : {2, 4, 7}) {
        // The /b record starts shift bytes before the 1 MiB mark, so the block boundary falls 2, 4
        // or 7 bytes into its start.
        const QByteArray first(block - backupRecordStart("/a").size() - shift, 'a');
        // Longer than a block, so the /b content runs across the whole of the next block.
        const QByteArray second(block + 17, 'b');
        rawBackup(record("/a", first) + record("/b", second) + record("/c", "c"));
        const QList<BackupRecord> records = scan();
        ASSERT_EQ(records.size(), 3) << shift;
        EXPECT_EQ(records[0].contentLength, first.size()) << shift;
        EXPECT_EQ(records[1].path, "/b") << shift;
        EXPECT_EQ(records[1].contentLength, second.size()) << shift;
        EXPECT_EQ(contentOf(records[2]), "c") << shift;
    }
}

TEST_F(Restore, ScanFindsEveryRecordWithoutALimit) {
    QByteArray bytes;
    // 2000 records, each holding its own number, to show the scan has no cap on how many it
    // returns.
    for (int i = 1; i <= 2000; ++i)
        bytes += record(QStringLiteral("/f%1").arg(i), QByteArray::number(i));
    rawBackup(bytes);
    const BackupScan s = scanBackupFile(backupName);
    ASSERT_EQ(s.records.size(), 2000);
    EXPECT_FALSE(s.moreRecords);
    EXPECT_EQ(s.records.last().path, "/f2000");
    EXPECT_EQ(contentOf(s.records.last()), "2000");
}

TEST_F(Restore, ScanOfAMissingFileSaysWhy) {
    // A missing backup gives ok false and a reason, not just an empty list.
    const BackupScan s = scanBackupFile(data.file("none.dat"));
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.errorText.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The question

TEST(RestoreQuestion, TextListsUpTo24PathsAndHeightCountsLineBreaks) {
    const auto records = [](int n) {
        QList<BackupRecord> list;
        for (int i = 1; i <= n; ++i) {
            BackupRecord r;
            r.path = QStringLiteral("/p%1").arg(i);
            list.append(r);
        }
        return list;
    };
    // The lines the question lists: each path followed by \n\r.
    const auto paths = [](int n) {
        QString s;
        for (int i = 1; i <= n; ++i)
            s += QStringLiteral("/p%1\n\r").arg(i);
        return s;
    };
    struct Case {
        int count;
        bool english;
        QString text;
        int height;
    };
    // The heights fit 130 plus 12 per \n\r in the text: one file gives 2 breaks (154), two files 3
    // (166), 24 files 25 (430). With 30 files only 24 paths are listed and atd... ends the text
    // without a break, so the height is 430 again.
    const Case cases[] = {
        {1, false, "Obnovit soubor \n\r/p1\n\r", 154},
        {1, true, "Restore the file \n\r/p1\n\r", 154},
        {2, false, "Obnovit následujících 2 souborů:\n\r" + paths(2), 166},
        {2, true, "Restore the following 2 files:\n\r" + paths(2), 166},
        {24, false, "Obnovit následujících 24 souborů:\n\r" + paths(24), 430},
        {30, false, "Obnovit následujících 30 souborů:\n\r" + paths(24) + "atd...", 430},
    };
    for (const Case& c : cases) {
        const RestoreQuestion q = restoreQuestion(records(c.count), c.english);
        EXPECT_EQ(q.text, c.text) << c.count;
        EXPECT_EQ(q.height, c.height) << c.count;
        // The caption and buttons stay Czech even when english is set.
        EXPECT_EQ(q.caption, "Obnovení souborů");
        EXPECT_EQ(q.buttons, (QStringList{"Ano", "Ne"}));
    }
}

// ---------------------------------------------------------------------------------------------
// The restore

TEST_F(Restore, RoundTripWritesFilesBackByteForByte) {
    const QString a = files.write("a.txt", "unused");
    const QString b = files.write("b č.txt", "unused");
    // The explicit length keeps the NUL. The content ends in the first three signature bytes,
    // which then meet the next record's start.
    const QByteArray binaryA("line 1\r\n\0\xFF\x05\x04\x03", 13);
    const QByteArray textB("ř\nž");
    backUp({{a, binaryA}, {b, textB}});
    // The run's later changes, which the restore must undo.
    files.write("a.txt", "changed by the run");
    files.write("b č.txt", "changed");
    // Kept to check that the restore reads the backup without altering it.
    const QByteArray backupBefore = TempDir::read(backupName);

    FakeHost host;
    const RestoreOutcome out = restoreFromBackup(data.path(), host);
    EXPECT_TRUE(out.asked);
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(out.restored, 2);
    EXPECT_EQ(out.failed, 0);
    EXPECT_EQ(TempDir::read(a), binaryA);
    EXPECT_EQ(TempDir::read(b), textB);
    EXPECT_EQ(TempDir::read(backupName), backupBefore); // the same restore can be done again

    // With two records the question takes the several-files form and lists the paths in record
    // order.
    EXPECT_EQ(host.askedText, "Obnovit následujících 2 souborů:\n\r" + a + "\n\r" + b + "\n\r");
    EXPECT_EQ(host.askedHeight, 166);
    EXPECT_EQ(host.askedCaption, QString::fromUtf8("Obnovení souborů"));
    EXPECT_EQ(host.askedButtons, (QStringList{"Ano", "Ne"}));
    EXPECT_EQ(host.askedStandardButtons, unsigned(Question::Yes | Question::No));
    EXPECT_EQ(host.logLines, (QStringList{"zkoumám záložní soubor, může to chvíli trvat...",
                                          "záložní soubor obsahuje 2 souborů", "obnovuji 1 " + a + "...",
                                          "obnovuji 2 " + b + "...", "úspěšně obnoveno 2 souborů"}));
    EXPECT_TRUE(host.messages.isEmpty());
    // Scan progress is shown against the backup's size in bytes. After it is hidden, restore
    // progress is shown against the record count and advanced once per record.
    EXPECT_EQ(host.progress.first(), QStringLiteral("show %1").arg(backupBefore.size()));
    EXPECT_EQ(host.progress.mid(3), (QStringList{"hide", "show 2", "1", "2", "hide"}));
}

TEST_F(Restore, EnglishLogLines) {
    const QString a = files.write("a.txt", "x");
    backUp({{a, "old"}});
    FakeHost host;
    host.inEnglish = true;
    restoreFromBackup(data.path(), host);
    EXPECT_EQ(host.askedText, "Restore the file \n\r" + a + "\n\r");
    EXPECT_EQ(host.logLines,
              (QStringList{"Checking backup file, this may take a while ...", "the backup contains 1 files",
                           "restoring 1 " + a + "...", "successfully restored 1 files"}));
}

TEST_F(Restore, DecliningWritesNothing) {
    // Neither answer 2 nor -1 accepts the restore.
    for (const int answer : {2, -1}) {
        const QString a = files.write("a.txt", "now");
        backUp({{a, "before"}});
        FakeHost host;
        host.answer = answer;
        const RestoreOutcome out = restoreFromBackup(data.path(), host);
        EXPECT_TRUE(out.asked);
        EXPECT_FALSE(out.accepted);
        EXPECT_EQ(TempDir::read(a), "now") << answer;
        // Only the two scan lines are logged, because nothing is restored.
        EXPECT_EQ(host.logLines.size(), 2) << answer;
    }
}

TEST_F(Restore, NothingToRestore) {
    struct Case {
        const char* name;
        const char* backup; // nullptr: no backup file
        bool english;
        QString message;
    };
    // The missing-file message names the full backup path and stays Czech even for an English
    // host.
    const QString missing = "soubor se zálohou (" + data.path() + "/qx_zaloha.dat) nebyl nalezen!";
    const Case cases[] = {
        {"no file, Czech in both languages", nullptr, true, missing},
        {"empty file", "", false, "Nebyla nalezena žádná záloha"},
        {"header only", "ZALOHOVACI SOUBOR\r\n", true, "No backup found"},
    };
    for (const Case& c : cases) {
        // The loop reuses backupName, so it is removed first; a case with no backup leaves it
        // absent.
        QFile::remove(backupName);
        if (c.backup) rawBackup(c.backup);
        FakeHost host;
        host.inEnglish = c.english;
        const RestoreOutcome out = restoreFromBackup(data.path(), host);
        EXPECT_EQ(host.messages, QStringList{c.message}) << c.name;
        // The host's button is disabled only when no backup file exists.
        EXPECT_EQ(host.buttonDisabled, c.backup == nullptr) << c.name;
        EXPECT_FALSE(out.asked) << c.name;
        EXPECT_EQ(host.asked, 0) << c.name;
        if (c.backup) {
            // When a file exists the scan ran, and its progress ends hidden.
            EXPECT_EQ(host.progress.last(), "hide") << c.name;
        }
    }
}

TEST_F(Restore, UnwritablePathIsCountedAndTheOthersAreStillRestored) {
    const QString a = files.write("a.txt", "now a");
    // A path inside a folder that does not exist, and a path that is a directory: neither can be
    // written as a file.
    const QString lost = files.file("gone/b.txt");
    const QString folder = files.file("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString c = files.write("c.txt", "now c");
    backUp({{a, "old a"}, {lost, "old b"}, {folder, "old folder"}, {c, "old c"}});

    FakeHost host;
    const RestoreOutcome out = restoreFromBackup(data.path(), host);
    EXPECT_EQ(out.records, 4);
    EXPECT_EQ(out.restored, 2);
    EXPECT_EQ(out.failed, 2);
    EXPECT_EQ(TempDir::read(a), "old a");
    EXPECT_EQ(TempDir::read(c), "old c");
    EXPECT_FALSE(QFileInfo::exists(lost));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Two scan lines, four restore lines and the summary.
    ASSERT_EQ(host.logLines.size(), 7);
    // Only the start of the line is fixed, because the error text follows the marker.
    EXPECT_TRUE(host.logLines[3].startsWith("obnovuji 2 " + lost + "... NELZE ZAPSAT: "))
        << host.logLines[3].toStdString();
    EXPECT_TRUE(host.logLines[4].startsWith("obnovuji 3 " + folder + "... NELZE ZAPSAT: "));
    EXPECT_EQ(host.logLines[5], "obnovuji 4 " + c + "...");
    const QString summary = "obnoveno 2 z 4 souborů, 2 se nepodařilo obnovit";
    EXPECT_EQ(host.logLines[6], summary);
    // With failures the summary is also shown as a message; the full success above shows none.
    EXPECT_EQ(host.messages, QStringList{summary});
}

TEST_F(Restore, BackupShortenedAfterTheScanRestoresNoTruncatedFile) {
    const QString a = files.write("a.txt", "now");
    backUp({{a, QByteArray(1000, 'o')}});
    // The host cuts 10 bytes off the backup while the question is open, after the scan has fixed
    // the record's offset and length.
    struct Shrinking : FakeHost {
        QString backup;
        int ask(const Question& question) override {
            QFile f(backup);
            f.open(QIODevice::ReadWrite);
            f.resize(f.size() - 10); // another run starts while the question is open
            return FakeHost::ask(question);
        }
    } shrinking;
    shrinking.backup = backupName;
    const RestoreOutcome out = restoreFromBackup(data.path(), shrinking);
    // The 1000-byte record can no longer be read whole, so it counts as failed and a.txt keeps its
    // current bytes instead of a truncated 990.
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(TempDir::read(a), "now");
}

TEST_F(Restore, RecordLargerThanMemoryLimitIsStreamed) {
    const QString a = files.write("big.bin", "now");
    // Non-default permissions, so the test can see that restoring keeps them.
    QFile::setPermissions(a, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // 64 MiB plus 3 bytes, with a marker byte every 4 KiB (the low byte of i >> 12, e.g. 1 at
    // 4096), so a chunk written at the wrong place would not compare equal.
    QByteArray big((qint64(64) << 20) + 3, '\0');
    for (qsizetype i = 0; i < big.size(); i += 4096)
        big[i] = char(i >> 12);
    backUp({{a, big}});
    FakeHost host;
    const RestoreOutcome out = restoreFromBackup(data.path(), host);
    EXPECT_EQ(out.restored, 1);
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print 64 MiB of values.
    EXPECT_TRUE(TempDir::read(a) == big);
    // QFile's User flags give the current process's access, so they are masked out and only the
    // owner, group and other bits are compared.
    const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_TRUE((QFile::permissions(a) & ~userBits) ==
                (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
}

// Every record is restored, however many: stopping at some count would leave files changed
// while the log says the run was undone.
TEST_F(Restore, Of2000RecordsEveryOneIsOfferedAndRestored) {
    // A folder of its own, shadowing the fixture's. None of the 2000 paths exists before the
    // restore.
    TempDir files;
    QByteArray bytes;
    for (int i = 1; i <= 2000; ++i)
        bytes += record(files.file(QStringLiteral("f%1").arg(i)), QByteArray::number(i));
    // Written raw, one record after another with no header line.
    rawBackup(bytes);
    FakeHost host;
    const RestoreOutcome out = restoreFromBackup(data.path(), host);
    EXPECT_EQ(out.records, 2000);
    EXPECT_EQ(out.restored, 2000);
    EXPECT_TRUE(host.askedText.startsWith("Obnovit následujících 2000 souborů:\n\r" + files.file("f1") + "\n\r"));
    // Only the first 24 paths are listed, then atd..., and the height is the one for 24.
    EXPECT_TRUE(host.askedText.endsWith(files.file("f24") + "\n\ratd..."));
    EXPECT_EQ(host.askedHeight, 430);
    EXPECT_EQ(TempDir::read(files.file("f2000")), "2000");
    EXPECT_EQ(TempDir::read(files.file("f1500")), "1500");
    EXPECT_TRUE(host.logLines.contains("úspěšně obnoveno 2000 souborů"));
}
