// What the restore writes back, and what it refuses: records a killed run left unfinished,
// files the run never changed, files backed up twice, and backups made to write elsewhere.

#include "core/Printable.h"
#include "engine/Backup.h"
#include "engine/BackupIndex.h"
#include "engine/Restore.h"
#include "engine/RestoreTestHost.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvex;
using namespace quorvex::engine;
using quorvex::test::FakeHost;
using quorvex::test::TempDir;

namespace {

// One record to put in a backup: the path it names, the bytes saved as that file's old content,
// and whether backUp marks it committing. committed defaults to true, so a plain {path, content}
// pair is committed.
struct Backed {
    QString path;
    QByteArray content;
    bool committed = true;
};

// data holds the backup and its index under the two fixed names, in the folder that restore()
// hands to restoreFromBackup. files holds the files the records name. A test builds its backup
// with backUp or craft and then calls restore.
class RestoreTrust : public ::testing::Test {
protected:
    TempDir data;
    TempDir files;
    QString backupName = data.file("qx_zaloha.dat");
    QString indexName = data.file("qx_zaloha.idx");

    // Backs files up the way a run does; a committed record is one whose file then got its new
    // content.
    void backUp(const QList<Backed>& records) {
        // The backup object lives only for this call, so the backup is closed before any test
        // restores from it.
        CommonBackupFile backup;
        ASSERT_TRUE(backup.open(backupName));
        for (const Backed& r : records) {
            backup.prepareForTextFile();
            ASSERT_TRUE(backup.appendRecord(r.path, r.content));
            // A record left uncommitted stands for a file that was backed up but never changed.
            // The restore skips it as unchanged, as OnlyCommittedRecordsAreRestoredByteForByte
            // checks.
            if (r.committed) {
                ASSERT_TRUE(backup.markCommitting(backup.lastRecordId()));
            }
        }
    }

    // A backup as another program could have written it: records in the format, each indexed
    // and committed when `indexed`, whatever their paths say.
    void craft(const QList<Backed>& records, bool indexed) {
        // craft builds the bytes from the same format helpers the backup uses: a header line, then
        // for each record its start marker followed directly by the content. The index header is
        // derived from that same header line.
        const QByteArray header = backupHeaderLine(QDateTime::currentDateTime());
        QByteArray bytes = header;
        QByteArray index = backupIndexHeader(header);
        int id = 0;
        for (const Backed& r : records) {
            const QByteArray start = backupRecordStart(r.path);
            BackupIndexEntry e;
            e.id = id++;
            // offset is where the record's marker begins in the bytes so far, and length spans
            // marker plus content. For a first record with a 20-byte marker and 8 content bytes,
            // offset is the header's size and length is 28.
            e.offset = bytes.size();
            e.length = start.size() + r.content.size();
            e.hash = backupRecordHash(start, r.content);
            e.path = r.path;
            // Fills the entry's remaining fields from the path as it stands when craft runs. The
            // folder-swap case below depends on this, since it changes the path only afterwards.
            describeBackedUpFile(r.path, &e);
            // Each entry is followed at once by its commit line, so every crafted record counts as
            // committed whenever the index is kept.
            index += backupIndexEntryLine(e) + backupIndexCommitLine(e.id);
            bytes += start + r.content;
        }
        data.write("qx_zaloha.dat", bytes);
        // Any index left by an earlier backUp or craft is removed first. Without `indexed` the
        // restore then finds no index and has only the backup bytes to find records in.
        QFile::remove(indexName);
        if (indexed) data.write("qx_zaloha.idx", index);
    }

    // limits defaults to an empty RestoreLimits; only the streamed-record test passes a limit.
    RestoreOutcome restore(FakeHost& host, const RestoreLimits& limits = {}) {
        return restoreFromBackup(data.path(), host, limits);
    }
};

// Builds the Czech line the restore logs for a skipped record, so a test can look it up in
// host.logLines by path and reason.
QString skipLine(const QString& path, const QString& reason) {
    return "přeskakuji " + path + ": " + reason;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records a killed run left behind

TEST_F(RestoreTrust, RecordCutShortLeavesTheIntactFileAlone) {
    struct Case {
        const char* name;
        bool indexEntryWritten; // the kill came after the index entry (the file then cut later)
        QString reason;
    };
    const Case cases[] = {
        {"killed while appending", false, "záznam v záloze nebyl dokončen"},
        {"cut after it was indexed", true, "záznam v záloze není celý"},
    };
    for (const Case& c : cases) {
        const QString a = files.write("a.txt", "changed a");
        const QString b = files.write("b.txt", QByteArray(5000, 'B'));
        {
            CommonBackupFile backup;
            ASSERT_TRUE(backup.open(backupName));
            backup.prepareForTextFile();
            ASSERT_TRUE(backup.appendRecord(a, "old a"));
            ASSERT_TRUE(backup.markCommitting(backup.lastRecordId()));
            // Keeps the index as it stood after a's record. The not-indexed case writes it back,
            // so the index looks as if the kill came before b's entry.
            const QByteArray indexBefore = TempDir::read(indexName);
            backup.prepareForTextFile();
            ASSERT_TRUE(backup.appendRecord(b, QByteArray(5000, 'B')));
            if (c.indexEntryWritten)
                ASSERT_TRUE(backup.markCommitting(backup.lastRecordId()));
            else
                data.write("qx_zaloha.idx", indexBefore);
        }
        // The backup object is closed by now. Taking 3000 of the last 5000 bytes cuts b's record
        // short and leaves a's record whole.
        QFile cut(backupName);
        ASSERT_TRUE(cut.resize(cut.size() - 3000));

        FakeHost host;
        const RestoreOutcome out = restore(host);
        // b's file must keep its own 5000 bytes, untouched by the short record. a, whose record is
        // whole and committed, gets its old content back.
        EXPECT_EQ(TempDir::read(b), QByteArray(5000, 'B')) << c.name;
        EXPECT_EQ(TempDir::read(a), "old a") << c.name;
        // The single-file form of the question names only a, because b was skipped before the
        // question.
        EXPECT_EQ(host.askedText, "Obnovit soubor \n\r" + a + "\n\r") << c.name;
        EXPECT_EQ(out.skipped, 1) << c.name;
        EXPECT_EQ(out.restored, 1) << c.name;
        EXPECT_TRUE(host.logLines.contains(skipLine(b, c.reason))) << c.name;
        EXPECT_EQ(host.logLines.last(), "obnoveno 1 souborů, přeskočeno 1") << c.name;
        // The summary is both the last log line and the one message shown at the end.
        EXPECT_EQ(host.messages, QStringList{"obnoveno 1 souborů, přeskočeno 1"}) << c.name;
    }
}

TEST_F(RestoreTrust, OnlyCommittedRecordsAreRestoredByteForByte) {
    // The explicit length keeps the leading zero byte and all 16 bytes. Getting them all back
    // shows that marker-like bytes inside a committed record's content do not end the record
    // early.
    const QByteArray binary("\0\x05\x04\x03\x02L3g=\r\xFF tail", 16); // holds a record start
    const QString a = files.write("a.bin", "new a");
    const QString b = files.write("b.txt", "b as it is");
    // b's record is left uncommitted, so its file keeps its current text and the question names a
    // alone.
    backUp({{a, binary}, {b, "b as it is", false}});

    FakeHost host;
    host.inEnglish = true;
    const RestoreOutcome out = restore(host);
    EXPECT_EQ(TempDir::read(a), binary);
    EXPECT_EQ(TempDir::read(b), "b as it is");
    // records counts both records found in the backup, committed or not, while only one is
    // restored.
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(host.askedText, "Restore the file \n\r" + a + "\n\r");
    EXPECT_EQ(host.logLines, (QStringList{"Checking backup file, this may take a while ...",
                                          "the backup contains 2 files",
                                          "skipping " + b + ": the file was not changed", "restoring 1 " + a + "...",
                                          "restored 1 files, skipped 1"}));
}

TEST_F(RestoreTrust, NothingLeftToRestoreAsksNothing) {
    const QString a = files.write("a.txt", "a");
    // The only record is uncommitted, so nothing is left to restore. No question is asked, yet the
    // closing message still reports the skip.
    backUp({{a, "a", false}});
    FakeHost host;
    const RestoreOutcome out = restore(host);
    EXPECT_EQ(host.asked, 0);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(host.messages, QStringList{"obnoveno 0 souborů, přeskočeno 1"});
}

// ---------------------------------------------------------------------------------------------
// A file backed up more than once in a run

TEST_F(RestoreTrust, FileBackedUpTwiceGetsItsOldestContent) {
    struct Case {
        const char* name;
        bool keepIndex;
        bool secondThroughHardLink; // the list named the file under another name the second time
    };
    const Case cases[] = {
        {"with the index", true, false},
        {"without the index, same path", false, false},
        {"with the index, under a hard link", true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString a = dir.write("a.txt", "after both");
        const QString other = dir.file("a-link.txt");
        // In the hard-link case the second record names a-link.txt, which is the same file as
        // a.txt. The run then has two backups of one file under two paths.
        if (c.secondThroughHardLink) {
            ASSERT_EQ(::link(QFile::encodeName(a), QFile::encodeName(other)), 0);
        }
        // The records are a ("oldest"), b, and then a again ("middle"). The restore must use the
        // first record of a file and drop the later one, whatever name it came under.
        backUp({{a, "oldest"}, {dir.write("b.txt", "b"), "old b"}, {c.secondThroughHardLink ? other : a, "middle"}});
        // Without the index the records are found from the backup bytes alone, and the oldest
        // content must still win.
        if (!c.keepIndex) QFile::remove(indexName);

        FakeHost host;
        const RestoreOutcome out = restore(host);
        EXPECT_EQ(TempDir::read(a), "oldest") << c.name;
        if (c.secondThroughHardLink) {
            // Writing a's oldest content in place keeps the hard link, so the second name reads
            // the same bytes.
            EXPECT_EQ(TempDir::read(other), "oldest") << c.name;
        }
        // The question lists 2 files with a first. The later record of a adds no third entry.
        EXPECT_TRUE(host.askedText.startsWith("Obnovit následujících 2 souborů:\n\r" + a + "\n\r")) << c.name;
        EXPECT_EQ(out.restored, 2) << c.name;
        EXPECT_EQ(host.logLines.last(), "úspěšně obnoveno 2 souborů") << c.name;
    }
}

// Both records of a are committed. Only the oldest is damaged, and the later one must not take its
// place, since it holds content from after the first change.
TEST_F(RestoreTrust, DamagedOldestRecordKeepsTheLaterOneOut) {
    const QString a = files.write("a.txt", "after both");
    backUp({{a, "oldest"}, {a, "middle"}});
    QByteArray bytes = TempDir::read(backupName);
    // Six bytes are swapped for six, so offsets and lengths stay right and only the content
    // differs from what was backed up.
    bytes.replace("oldest", "OLDEST");
    data.write("qx_zaloha.dat", bytes);

    FakeHost host;
    const RestoreOutcome out = restore(host);
    EXPECT_EQ(TempDir::read(a), "after both");
    // Both records are skipped: the damaged one for its damage, and the later one because the
    // older record of the same file cannot be used.
    EXPECT_EQ(out.skipped, 2);
    EXPECT_TRUE(host.logLines.contains(skipLine(a, "záznam v záloze je poškozený")));
    EXPECT_TRUE(host.logLines.contains(skipLine(a, "starší záznam tohoto souboru nelze použít")));
}

// ---------------------------------------------------------------------------------------------
// Backups made to write where the run never wrote

TEST_F(RestoreTrust, PathsThatLeadElsewhereAreRefused) {
    // Each case crafts a backup with one good record and one whose path would write outside what
    // the run touched. reason is the logged text expected for the refused record.
    struct Case {
        const char* name;
        bool indexed;
        // Prepares the folders, returns the record's path; `target` is the file a write through
        // it would reach. `afterBackup` runs between the backup and the restore.
        std::function<QString(const TempDir& files, const TempDir& outside, QString* target)> path;
        std::function<void(const TempDir& files, const TempDir& outside)> afterBackup;
        QString reason; // empty: the record is restored
    };
    // Makes a symbolic link at `link` pointing to `target`; QFile::link takes the target first.
    const auto linkTo = [](const QString& target, const QString& link) {
        return QFile::link(target, link);
    };
    const Case cases[] = {
        {"dot-dot part", false,
         [](const TempDir& f, const TempDir&, QString* target) {
             QDir().mkpath(f.file("inside"));
             *target = f.file("escape.txt");
             // ".." undoes "inside", so the path resolves to escape.txt directly under the folder.
             // It is refused for its parts both with and without the index.
             return f.path() + "/inside/../escape.txt";
         },
         {}, "cesta obsahuje části \".\", \"..\" nebo prázdné"},
        {"dot-dot part, indexed", true,
         [](const TempDir& f, const TempDir&, QString* target) {
             QDir().mkpath(f.file("inside"));
             *target = f.file("escape.txt");
             return f.path() + "/inside/../escape.txt";
         },
         {}, "cesta obsahuje části \".\", \"..\" nebo prázdné"},
        {"empty part", false,
         [](const TempDir& f, const TempDir&, QString* target) {
             *target = f.file("x.txt");
             // The double slash makes an empty part. The path would still reach x.txt, yet it is
             // refused.
             return f.path() + "//x.txt";
         },
         {}, "cesta obsahuje části \".\", \"..\" nebo prázdné"},
        {"relative path, indexed", true,
         [](const TempDir&, const TempDir&, QString* target) {
             *target = QDir::current().filePath("qx-relative-restore.txt");
             // A relative name would resolve against the process's working folder. With the index
             // it is refused rather than written there.
             return QStringLiteral("qx-relative-restore.txt");
         },
         {}, "cesta není absolutní"},
        {"line break forging the question", true,
         [](const TempDir& f, const TempDir&, QString* target) {
             *target = f.file("x\n\r/y.txt");
             // A line break in the path would let the listed question show lines that are not
             // paths, so the record is refused for its control characters.
             return f.path() + "/x\n\r/y.txt";
         },
         {}, "cesta obsahuje řídicí znaky"},
        {"folder link", false,
         [&](const TempDir& f, const TempDir& o, QString* target) {
             *target = o.write("victim.txt", "victim");
             // link points at the outside folder, so link/victim.txt reaches a file outside files.
             linkTo(o.path(), f.file("link"));
             return f.file("link/victim.txt");
         },
         {}, "cesta vede přes symbolický odkaz"},
        {"file link", false,
         [&](const TempDir& f, const TempDir& o, QString* target) {
             *target = o.write("victim.txt", "victim");
             // evil.txt is itself a symbolic link to the outside victim.
             linkTo(*target, f.file("evil.txt"));
             return f.file("evil.txt");
         },
         {}, "cesta vede přes symbolický odkaz"},
        {"folder swapped for a link after the backup", true,
         [](const TempDir& f, const TempDir& o, QString* target) {
             QDir().mkpath(f.file("dir"));
             f.write("dir/f.txt", "now");
             *target = o.write("f.txt", "victim");
             return f.file("dir/f.txt");
         },
         [&](const TempDir& f, const TempDir& o) {
             // After the backup the real folder is replaced by a link to outside. The path now
             // leads somewhere other than at backup time, and that is the reason logged.
             QDir(f.file("dir")).removeRecursively();
             linkTo(o.path(), f.file("dir"));
         },
         "symbolický odkaz v cestě vede jinam než při zálohování"},
        {"link the run wrote through", true,
         [&](const TempDir& f, const TempDir& o, QString* target) {
             *target = o.write("victim.txt", "now");
             // The link already exists when craft describes the path, so the path leads where it
             // did at backup time. The record is restored through it, hence the empty reason.
             linkTo(o.path(), f.file("link"));
             return f.file("link/victim.txt");
         },
         {}, {}},
    };
    for (const Case& c : cases) {
        TempDir dir, outside;
        QString target;
        // Each case gets fresh folders. target's content and existence are taken before the
        // backup, so a refusal can be checked as leaving it exactly as it was, including not
        // creating it.
        const QString path = c.path(dir, outside, &target);
        const QByteArray before = TempDir::read(target);
        const bool existed = QFileInfo::exists(target);
        const QString good = dir.write("good.txt", "new");
        // good always comes first and is always restorable. The counts then show the result: one
        // restored and one skipped on refusal, or two restored otherwise.
        craft({{good, "old good"}, {path, "planted"}}, c.indexed);
        if (c.afterBackup) c.afterBackup(dir, outside);

        FakeHost host;
        const RestoreOutcome out = restore(host);
        EXPECT_EQ(TempDir::read(good), "old good") << c.name;
        if (c.reason.isEmpty()) {
            EXPECT_EQ(TempDir::read(target), "planted") << c.name;
            EXPECT_EQ(out.restored, 2) << c.name;
            continue;
        }
        EXPECT_EQ(TempDir::read(target), before) << c.name;
        EXPECT_EQ(QFileInfo::exists(target), existed) << c.name;
        EXPECT_EQ(out.restored, 1) << c.name;
        EXPECT_EQ(out.skipped, 1) << c.name;
        EXPECT_EQ(host.askedText, "Obnovit soubor \n\r" + good + "\n\r") << c.name;
        // The log shows the path through printable, so the control-character case is matched in
        // that form.
        const QString shownPath = quorvex::printable(path);
        EXPECT_TRUE(host.logLines.contains(skipLine(shownPath, c.reason)))
            << c.name << "\n" << host.logLines.join("\n").toStdString();
    }
}

TEST_F(RestoreTrust, RelativeNameWithoutIndexIsNotARecord) {
    // Without the index a name that is not an absolute path cannot start a record: it stays part
    // of the content around it, and no file is written relative to the working folder.
    const QString a = files.write("a.txt", "new");
    // A record start naming a relative path is planted inside a's content. Without an index it
    // must stay content: a gets back "old" plus those bytes, and no file appears in the working
    // folder.
    const QByteArray planted = backupRecordStart("qx-relative-restore.txt") + "planted";
    craft({{a, "old" + planted}}, false);
    FakeHost host;
    const RestoreOutcome out = restore(host);
    EXPECT_EQ(out.restored, 1);
    EXPECT_EQ(TempDir::read(a), "old" + planted);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("qx-relative-restore.txt")));
}

TEST_F(RestoreTrust, QuestionListsExactlyWhatIsRestored) {
    TempDir outside;
    const QString victim = outside.write("victim.txt", "victim");
    ASSERT_TRUE(QFile::link(outside.path(), files.file("link")));
    QList<Backed> records;
    QStringList accepted;
    // Of the 30 records, 7 and 21 go through the link to outside (an existing and a new file), and
    // 11 and 29 climb out with "..". The other 26 are real files under files.
    for (int i = 1; i <= 30; ++i) {
        QString path;
        if (i == 7) {
            path = files.file("link/victim.txt");
        } else if (i == 21) {
            path = files.file("link/new.txt");
        } else if (i == 11 || i == 29) {
            path = files.path() + "/sub/../../victim" + QString::number(i);
        } else {
            path = files.write(QStringLiteral("f%1.txt").arg(i), "new");
            accepted << path;
        }
        records.append({path, "old " + QByteArray::number(i)});
    }
    craft(records, false);
    ASSERT_EQ(accepted.size(), 24 + 2); // 4 refused

    FakeHost host;
    const RestoreOutcome out = restore(host);
    // The question lists the first 24 accepted paths and then "atd..." in place of the last 2.
    // Refused records are not among the 26 counted.
    QString listed = "Obnovit následujících 26 souborů:\n\r";
    for (int i = 0; i < 24; ++i)
        listed += accepted[i] + "\n\r";
    EXPECT_EQ(host.askedText, listed + "atd...");
    EXPECT_EQ(out.restored, 26);
    EXPECT_EQ(out.skipped, 4);
    for (const QString& path : accepted)
        EXPECT_TRUE(TempDir::read(path).startsWith("old ")) << path.toStdString();
    // Neither the existing file outside nor a new one there is touched, though records named them
    // through the link.
    EXPECT_EQ(TempDir::read(victim), "victim");
    EXPECT_FALSE(QFileInfo::exists(outside.file("new.txt")));
    EXPECT_EQ(host.logLines.last(), "obnoveno 26 souborů, přeskočeno 4");
}

// ---------------------------------------------------------------------------------------------
// The index and the backup it belongs to

TEST_F(RestoreTrust, IndexOfAnEarlierBackupIsIgnored) {
    const QString a = files.write("a.txt", "new a");
    const QString b = files.write("b.txt", "new b");
    backUp({{a, "old a"}});
    // Another program writes the backup anew and leaves our index beside it.
    const QByteArray header = backupHeaderLine(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    // The backup is rewritten with a new header and one record for b, while the index from backUp,
    // which describes a, stays. The restore ignores that index, finds b by scanning, and leaves a
    // alone.
    data.write("qx_zaloha.dat", header + backupRecordStart(b) + "old b");
    ASSERT_TRUE(QFileInfo::exists(indexName));

    FakeHost host;
    const RestoreOutcome out = restore(host);
    EXPECT_EQ(out.restored, 1);
    EXPECT_EQ(out.skipped, 0);
    EXPECT_EQ(TempDir::read(b), "old b");
    EXPECT_EQ(TempDir::read(a), "new a");
    EXPECT_EQ(host.logLines.last(), "úspěšně obnoveno 1 souborů");
}

// ---------------------------------------------------------------------------------------------
// Large records

TEST_F(RestoreTrust, StreamedRecordKeepsHardLinksAndChecksTheBackup) {
    struct Case {
        const char* name;
        bool changeBackupAfterQuestion;
    };
    const Case cases[] = {{"restored", false}, {"backup changed meanwhile", true}};
    for (const Case& c : cases) {
        TempDir dir;
        const QString a = dir.write("a.bin", "now");
        const QString second = dir.file("second name.bin");
        ASSERT_EQ(::link(QFile::encodeName(a), QFile::encodeName(second)), 0);
        QByteArray old(3000, 'o');
        old[1500] = '\x05';
        backUp({{a, old}});

        // Alters the backup while the question is open: the byte 10 from the end, inside a's
        // record, becomes 'X' before the answer returns.
        struct Changing : FakeHost {
            QString backup;
            int ask(const Question& question) override {
                if (!backup.isEmpty()) {
                    QByteArray bytes = TempDir::read(backup);
                    bytes[bytes.size() - 10] = 'X';
                    QFile f(backup);
                    f.open(QIODevice::WriteOnly);
                    f.write(bytes);
                }
                return FakeHost::ask(question);
            }
        } host;
        if (c.changeBackupAfterQuestion) host.backup = backupName;
        // The limit of 1024 bytes is below the record's 3000, which puts this record on the
        // streamed path.
        const RestoreOutcome out = restore(host, RestoreLimits{1024});

        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
        // The link count stays 2, so the restore wrote into the existing file rather than putting
        // a new file in its place.
        EXPECT_EQ(st.st_nlink, 2u) << c.name;
        // When the backup changed after the question, the file keeps "now" and one failure is
        // counted. Content that no longer matches what was checked is never written.
        const QByteArray expected = c.changeBackupAfterQuestion ? QByteArray("now") : old;
        EXPECT_EQ(TempDir::read(a), expected) << c.name;
        EXPECT_EQ(TempDir::read(second), expected) << c.name;
        EXPECT_EQ(out.failed, c.changeBackupAfterQuestion ? 1 : 0) << c.name;
    }
}
