/*
 * Runs whole replacements on a worker thread against real temporary files and checks what a
 * recording host received. The checks cover row statuses and counts, log lines in both languages,
 * the summary and the questions, and what ended up on disk and in backups. Each test gets its own
 * data folder, which is cleared afterwards, so one test's backups are never seen by another. run()
 * starts the worker, wires the host's stop and progress callbacks to it, and waits for exactly one
 * end report.
 */
#include "engine/Backup.h"
#include "engine/RecordingRunHost.h"
#include "engine/Restore.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"
#include "engine/RestoreTestHost.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace quorvex::engine;
using quorvex::test::TempDir;

namespace {

class RunTest : public ::testing::Test {
protected:
    void SetUp() override { quorvex::platform::setDataFolder(data.path()); }
    void TearDown() override { quorvex::platform::setDataFolder({}); }

    // Every run is case sensitive. Queue and character-changer tests pass empty texts, and their
    // work comes from the host's queue or other fields.
    ReplaceOptions options(const QString& from, const QString& to, QStringList files) {
        ReplaceOptions o;
        o.findText = from;
        o.replaceText = to;
        o.caseSensitive = true;
        o.files = std::move(files);
        return o;
    }

    void run(const ReplaceOptions& o) { run(o, host); }
    void run(const ReplaceOptions& o, RecordingRunHost& h) {
        Tnahraz worker(o, h);
        // Every stop command the host receives interrupts this worker.
        h.onStopCommand = [&] { worker.requestInterruption(); };
        // The stop question confirmed while the file at index stopAt is in hand.
        if (stopAt >= 0)
            h.onProgress = [&](int filesDone) {
                // With stopAt 3 the request comes when 3 files are done and the fourth is in hand.
                // That file still finishes, so 4 rows and 4 files looked at result.
                if (filesDone == stopAt)
                    worker.requestInterruption();
            };
        const int ends = h.endCalls();
        worker.start();
        // A run that has not ended within 60 s fails the test instead of hanging it.
        ASSERT_TRUE(worker.wait(60000));
        ASSERT_EQ(h.endCalls(), ends + 1) << "the end of the run is reported exactly once";
    }

    static qint64 mtimeNs(const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        // Joins seconds and nanoseconds into one count, so keepTime is checked to the nanosecond.
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    static void setOldTime(const QString& path) {
        // Access and modification times are both set to one past instant with a nonzero nanosecond
        // part, which a fresh write would not match by chance.
        const timespec t[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0);
    }

    TempDir data;
    TempDir files;
    RecordingRunHost host;
    int stopAt = -1;
    // The ANSI code page is fixed for every test here, so single-byte contents read the same on
    // any machine.
    quorvex::test::EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
};

} // namespace

TEST_F(RunTest, StatusesCountsAndSummaryInBothLanguages) {
    for (const bool czech : {true, false}) {
        SCOPED_TRACE(czech ? "czech" : "english");
        RecordingRunHost host;
        const QString hit = files.write("hit.txt", "one cat, two cats");
        const QString miss = files.write("miss.txt", "nothing here");
        const QString binary = files.write("bin.dat", QByteArray("cat\0\xFF", 5));
        const QString missing = files.file("missing.txt");
        ReplaceOptions o = options("cat", "dog", {hit, miss, binary, missing});
        o.czech = czech;
        run(o, host);

        const auto rows = host.rows();
        // Host rows are numbered from 1 in list order, so rows[1] to rows[4] are the four listed
        // files.
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows[1], (ResultRow{hit, "OK", "UTF-8N", "UTF-8N", "2x"}));
        EXPECT_EQ(rows[2].status, czech ? "text nenalezen" : "text not found");
        EXPECT_EQ(rows[2].counts, "0x");
        EXPECT_EQ(rows[3].status, czech ? "binární soubor" : "binary file");
        EXPECT_EQ(rows[3].encodingIn, "binary");
        EXPECT_EQ(rows[4].status, czech ? "CHRÁNĚN PROTI ZÁPISU" : "ACCESS DENIED");
        EXPECT_EQ(TempDir::read(hit), "one dog, two dogs");
        EXPECT_EQ(TempDir::read(binary), QByteArray("cat\0\xFF", 5));

        const RunSummary s = host.summary();
        EXPECT_EQ(s.filesLookedAt, 4);
        EXPECT_EQ(s.notFound, 3);
        EXPECT_EQ(s.failed, 2) << "binary and access denied carry an error text";
        EXPECT_FALSE(s.stopped);
        // Summary lines are joined with CR LF. The time after the last prefix varies, hence
        // startsWith.
        EXPECT_TRUE(s.text.startsWith(czech ? "prohledáno 4 souborů\r\nnalezeno v 1 souborech\r\nprovedeno za "
                                            : "4 files searched\r\nfound in 1 files\r\ndone in "));
        const QStringList log = host.logLines(!czech);
        ASSERT_GE(log.size(), 6);
        // A file's log line is its path, " ..." and its count.
        EXPECT_EQ(log[0], hit + " ...2x");
        EXPECT_EQ(log[1], miss + " ...0x");
        EXPECT_EQ(log.at(log.size() - 2), czech ? "prohledáno 4 souborů, nalezeno v 1" : "4 files searched, found in 1");
        EXPECT_EQ(log.last(), czech ? "hotovo" : "done");
        EXPECT_EQ(host.lastFoundInText(), czech ? "nalezeno v 1" : "found in 1");
        EXPECT_EQ(host.countsWidth(), 55);
    }
}

// Without any write permission bit a file is read-only for everyone, root included.
TEST_F(RunTest, ReadOnlyFileIsReportedAndKept) {
    const QString path = files.write("ro.txt", "cat");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ReplaceOptions o = options("cat", "dog", {path});
    o.logging = true;
    run(o);
    EXPECT_EQ(host.rows()[1].status, "CHRÁNĚN PROTI ZÁPISU");
    EXPECT_EQ(TempDir::read(path), "cat");
    // The file's count stays on the file's own line; the reason follows on a line of its own.
    EXPECT_EQ(host.logLines(false).mid(0, 2),
              (QStringList{path + " ...0x", "soubor " + path + " nelze otevřít pro zápis: read-only file"}));

    // Asking about hits that could never be saved would be in vain: no question at all.
    o.ask = true;
    // With ask on, the prepared Change answer is never used: no ask request reaches the host for a
    // file that cannot be written.
    host.askAnswers = {AskAnswer::Change};
    run(o);
    EXPECT_TRUE(host.askRequests().isEmpty());
    EXPECT_EQ(host.rows()[1].status, "CHRÁNĚN PROTI ZÁPISU");
}

TEST_F(RunTest, QueueCountsSkipEmptyRowsAndLogThePairs) {
    const QString path = files.write("q.txt", "aa b");
    ReplaceOptions o = options({}, {}, {path});
    o.tab = RunTab::Queue;
    // The item with an empty find text is skipped entirely, with no count and no log line. The log
    // numbers the other two by their places, 1 and 3.
    host.queue = {{"a", "x", {}}, {"", "ignored", {}}, {"b", "yy", {}}};
    run(o);
    EXPECT_EQ(host.rows()[1].counts, "2x 1x");
    EXPECT_EQ(TempDir::read(path), "xx yy");
    EXPECT_EQ(host.countsWidth(), 99);
    const QStringList log = host.logLines(false);
    EXPECT_EQ(log[0], path + " (fronta 1) ...2x   \"a\" -> \"x\"");
    EXPECT_EQ(log[1], path + " (fronta 3) ...1x   \"b\" -> \"yy\"");
}

TEST_F(RunTest, QueueLogTextShortensAndFlattens) {
    // The find text is cut to 10 characters plus an ellipsis, and CR and LF each become a space,
    // so one queue item stays on one log line.
    EXPECT_EQ(queueLogText("0123456789A", "a\r\nb"), "\"0123456789…\" -> \"a  b\"");
}

TEST_F(RunTest, ManyFilesLogOneSkipNote) {
    QStringList list;
    for (int i = 0; i < 20; ++i)
        list << files.write(QStringLiteral("f%1.txt").arg(i), "x");
    run(options("x", "y", list));
    const QStringList log = host.logLines(false);
    EXPECT_EQ(log.count(" ... výpis souborů přeskočen ..."), 1);
    // With 20 files a single skip note stands for the per-file lines, giving three log lines,
    // while every file still gets its row.
    EXPECT_EQ(log.size(), 3) << log.join('|').toStdString();
    EXPECT_EQ(host.rows().size(), 20);
}

TEST_F(RunTest, OnlyFirstOnlyShowAndKeepTime) {
    const QString first = files.write("first.txt", "x x x x");
    const QString shown = files.write("shown.txt", "x x");
    const QString kept = files.write("kept.txt", "a b");
    setOldTime(shown);
    setOldTime(kept);
    const qint64 old = mtimeNs(kept);

    ReplaceOptions o = options("x", "y", {first});
    // Only the first of four hits is replaced, and the count is 1.
    o.onlyFirst = true;
    run(o);
    EXPECT_EQ(host.rows()[1].counts, "1x");
    EXPECT_EQ(host.rows()[1].status, "OK");
    EXPECT_EQ(TempDir::read(first), "y x x x");

    o = options("x", "y", {shown});
    o.onlyShow = true;
    // onlyShow reports the hit as OK but writes nothing. shown's time is compared with kept's old
    // value, which setOldTime made equal.
    o.keepTime = true;
    run(o);
    EXPECT_EQ(host.rows()[1].status, "OK");
    EXPECT_EQ(TempDir::read(shown), "x x");
    EXPECT_EQ(mtimeNs(shown), old);

    // A queue of two items of which only the first finds something.
    o = options({}, {}, {kept});
    o.tab = RunTab::Queue;
    o.keepTime = true;
    // Only the first item finds something. The file is written once, and keepTime puts the old
    // modification time back on it.
    host.queue = {{"a", "c", {}}, {"zzz", "q", {}}};
    run(o);
    EXPECT_EQ(TempDir::read(kept), "c b");
    EXPECT_EQ(mtimeNs(kept), old);
}

TEST_F(RunTest, StopMidListEndsTheRunThere) {
    QStringList list;
    for (int i = 0; i < 10; ++i)
        list << files.write(QStringLiteral("s%1.txt").arg(i), "x");
    stopAt = 3;
    run(options("x", "y", list));
    EXPECT_EQ(host.rows().size(), 4);
    EXPECT_TRUE(host.summary().stopped);
    EXPECT_EQ(host.summary().filesLookedAt, 4);
    EXPECT_EQ(host.logLines(false).last(), "PŘERUŠENO");
    // Files after the one in hand stay unchanged; list[5] still reads x.
    EXPECT_EQ(TempDir::read(list[5]), "x");
}

TEST_F(RunTest, LineEndConversionsAndTextBreaks) {
    struct Case {
        int type;
        QByteArray before, after;
    } cases[] = {
        {0, "a\r\nb\r\n", "a\rb\r"},
        {1, "a\r\nb\r\n", "a\nb\n"},
        {3, "a\nb\r\n", "a\r\nb\r\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const QString path = files.write("le.txt", c.before);
        ReplaceOptions o = options("ignored", "ignored", {path});
        o.lineEndConversion = true;
        o.lineEndType = c.type;
        o.ask = true; // switched off for the run and back on at its end
        RecordingRunHost host;
        run(o, host);
        EXPECT_EQ(TempDir::read(path), c.after);
        // The ask setting is recorded being switched off and then on, in that order.
        EXPECT_EQ(host.askSwitches(), (QList<bool>{false, true}));
    }

    // The editors' CR LF turned into the chosen break.
    EXPECT_EQ(applyLineBreak("a\r\nb", "LF"), "a\nb");
    // RS and NL come out as the characters 30 and 21, and CRLF leaves the text as it was.
    EXPECT_EQ(applyLineBreak("a\r\nb", "RS"), QString("a") + QChar(30) + "b");
    EXPECT_EQ(applyLineBreak("a\r\nb", "LFCR"), "a\n\rb");
    EXPECT_EQ(applyLineBreak("a\r\nb", "NL"), QString("a") + QChar(21) + "b");
    EXPECT_EQ(applyLineBreak("a\r\nb", "CRLF"), "a\r\nb");
}

TEST_F(RunTest, TrailingBlanksOfTheReplaceTextAreTrimmed) {
    const QString path = files.write("t.txt", "a");
    ReplaceOptions o = options("a", "b  \r\nc\t", {path});
    o.trimReplace = true;
    run(o);
    EXPECT_EQ(TempDir::read(path), "b\r\nc");
    EXPECT_EQ(host.trimmedText(), "b\r\nc");
    // Three blanks go: two spaces before CR LF and the tab at the end. Trimming works on each
    // line, not only at the end of the text.
    EXPECT_EQ(host.trimmedCount(), 3);
    EXPECT_EQ(host.logLines(false).first(), "odstraněno 3 mezer z textu, kterým se má nahradit");
}

TEST_F(RunTest, OutputConversionOnlyForChangedFilesOfAnotherEncoding) {
    const QString ansi = files.write("ansi.txt", "\xE8" "aj");                    // "čaj" in 1250
    const QString utf16 = files.write("u16.txt", QByteArray("\xFF\xFEx\0", 4));
    // untouched has no hit, so it keeps its ANSI bytes even though an output encoding is chosen.
    const QString untouched = files.write("none.txt", "\xE8");
    ReplaceOptions o = options("aj", "ajík", {ansi, utf16, untouched});
    o.outputChoice = 5; // UTF-16 LE
    run(o);
    // The changed ANSI file is rewritten as UTF-16 LE with a byte-order mark, and its row names
    // "unicode" as output.
    EXPECT_EQ(TempDir::read(ansi), QByteArray("\xFF\xFE\x0D\x01" "a\0j\0\xED\0k\0", 12));
    EXPECT_EQ(host.rows()[1].encodingOut, "unicode");
    EXPECT_EQ(TempDir::read(untouched), "\xE8");

    o = options("x", "y", {utf16});
    o.outputChoice = 5;
    run(o);
    // A file already in UTF-16 LE reads and writes as "unicode"; only its content changes.
    EXPECT_EQ(TempDir::read(utf16), QByteArray("\xFF\xFEy\0", 4));
    EXPECT_EQ(host.rows()[1].encodingIn, "unicode");
    EXPECT_EQ(host.rows()[1].encodingOut, "unicode");
}

TEST_F(RunTest, UnreadableBytesGiveAReadErrorStatus) {
    const QString path = files.write("bad.txt", "cat \xC3\x28");
    ReplaceOptions o = options("cat", "dog", {path});
    o.inputChoice = 1; // UTF-8 without BOM, forced
    run(o);
    // A forced UTF-8 read of bytes that cannot be read as UTF-8 ends the file before any
    // replacement. The status names the encoding, the count is 0x and the file stays byte for
    // byte.
    EXPECT_EQ(host.rows()[1].status, "Chyba čtení jako UTF-8N");
    EXPECT_EQ(host.rows()[1].counts, "0x");
    EXPECT_EQ(host.summary().failed, 1);
    // The error text and the count share one log line with nothing between them.
    EXPECT_EQ(host.logLines(false).first(), path + " ... Chyba v převodu do textu v UTF-8N0x");
    EXPECT_EQ(TempDir::read(path), "cat \xC3\x28");
}

TEST_F(RunTest, CharacterChangerSwapsEachCharacter) {
    QByteArray content;
    for (int i = 0; i < 5000; ++i)
        content += (i % 3 == 0) ? 'a' : (i % 3 == 1) ? 'b' : '\xE8';
    const QString path = files.write("chars.txt", content);
    ReplaceOptions o = options({}, {}, {path});
    o.tab = RunTab::CharacterChanger;
    o.charactersFrom = "ač";
    o.charactersTo = "xc";
    o.inputChoice = 2; // ANSI
    run(o);
    QByteArray expected = content;
    expected.replace('a', 'x').replace('\xE8', 'c');
    EXPECT_EQ(TempDir::read(path), expected);
    EXPECT_EQ(host.rows()[1].counts, "1667x 1666x");
    EXPECT_EQ(host.countsWidth(), 130);
    EXPECT_EQ(host.logLines(false).first(), path + " ... a1667x č1666x");
}

TEST_F(RunTest, CommonBackupHoldsTheContentBeforeTheFirstChange) {
    const QString a = files.write("a.txt", "cat 1");
    const QString none = files.write("none.txt", "nothing");
    const QString b = files.write("b.txt", "cat 2");
    ReplaceOptions o = options({}, {}, {a, none, b});
    o.tab = RunTab::Queue;
    o.backupOn = true;
    // The second item works on the first item's result, yet each changed file is backed up once,
    // with its content from before the first item. none.txt has no hit and gets no record.
    host.queue = {{"cat", "dog", {}}, {"dog", "cow", {}}};
    run(o);
    EXPECT_EQ(TempDir::read(a), "cow 1");
    const QByteArray backup = TempDir::read(quorvex::platform::dataFile("qx_zaloha.dat"));
    const QByteArray records = backupRecordStart(a) + "cat 1" + backupRecordStart(b) + "cat 2";
    EXPECT_TRUE(backup.endsWith(records)) << backup.toStdString();
    // The header is compared in its single-byte form, which the replace calls make from the
    // readable text.
    EXPECT_TRUE(backup.startsWith(QByteArray("ZÁLOHOVACÍ SOUBOR pro QUORVEX 5.3 64bit, vytvořeno ").replace(
        "ZÁLOHOVACÍ", "Z\xC1LOHOVAC\xCD").replace("vytvořeno", "vytvo\xF8" "eno")));

    // A run without hits leaves the common file empty.
    run(options("zzz", "y", {a}));
    o = options("zzz", "y", {a});
    o.backupOn = true;
    run(o);
    // A run with backup on but no hit leaves the common backup file at 0 bytes.
    EXPECT_EQ(QFileInfo(quorvex::platform::dataFile("qx_zaloha.dat")).size(), 0);
}

TEST_F(RunTest, VersionedCopiesNextToTheFile) {
    const QString path = files.write("report.txt", "v0");
    // The first run's copy is .bak and later ones are numbered .bak1 and .bak2, so three runs
    // leave v0, v1 and v2 beside v3.
    for (int i = 0; i < 3; ++i) {
        ReplaceOptions o = options(QStringLiteral("v%1").arg(i), QStringLiteral("v%1").arg(i + 1), {path});
        o.backupOn = true;
        o.backupNextToFile = true;
        o.backupVersioned = true;
        run(o);
    }
    EXPECT_EQ(TempDir::read(path), "v3");
    EXPECT_EQ(TempDir::read(path + ".bak"), "v0");
    EXPECT_EQ(TempDir::read(path + ".bak1"), "v1");
    EXPECT_EQ(TempDir::read(path + ".bak2"), "v2");
}

TEST_F(RunTest, BackupFileThatCannotBeOpenedAsksAndCanAbandonTheRun) {
    // A folder in the way of the backup file makes it impossible to open.
    ASSERT_TRUE(QDir().mkdir(quorvex::platform::dataFile("qx_zaloha.dat")));
    const QString path = files.write("x.txt", "cat");
    ReplaceOptions o = options("cat", "dog", {path});
    o.backupOn = true;
    host.answers = {3}; // "Přerušit nahrazování"
    run(o);
    ASSERT_EQ(host.questions().size(), 1);
    EXPECT_EQ(host.questions()[0].caption, "Chyba zálohování");
    EXPECT_EQ(host.questions()[0].buttons,
              (QStringList{"Ignorovat", "Vypnout zálohování", "Přerušit nahrazování"}));
    // Answer 3 abandons the run before any file: there are no rows, the file is unchanged, and the
    // summary flags the abandon at start.
    EXPECT_TRUE(host.summary().abandonedAtStart);
    EXPECT_EQ(host.rows().size(), 0);
    EXPECT_EQ(TempDir::read(path), "cat");

    host.answers = {2}; // "Vypnout zálohování": the run goes on without backup
    run(o);
    EXPECT_EQ(TempDir::read(path), "dog");
    EXPECT_TRUE(host.logLines(false).contains("zálohování vypnuto"));
}

TEST_F(RunTest, PauseHoldsTheRunBetweenFiles) {
    for (const bool stopWhilePaused : {false, true}) {
        SCOPED_TRACE(stopWhilePaused ? "stopped while paused" : "resumed");
        const QString first = files.write("p1.txt", "x");
        const QString second = files.write("p2.txt", "x");
        Tnahraz worker(options("x", "y", {first, second}), host);
        // The window's stop question sets the pause while it is open.
        host.onProgress = [&](int filesDone) {
            // Pause is requested when progress reports 0 files done, and the first file is still
            // finished before the run waits.
            if (filesDone == 0)
                worker.setPauseRequested(true);
        };
        const int ends = host.endCalls();
        worker.start();
        // The first file is done (and on disk) when the run starts waiting; give it time on a
        // busy machine, then make sure the run really stays put.
        QElapsedTimer waited;
        waited.start();
        while (TempDir::read(first) != "y" && waited.elapsed() < 10000)
            QThread::msleep(10);
        QThread::msleep(200);
        EXPECT_EQ(TempDir::read(first), "y");
        EXPECT_EQ(TempDir::read(second), "x") << "no further file while paused";
        // No end report while paused: the run is held, not finished.
        EXPECT_EQ(host.endCalls(), ends);
        if (stopWhilePaused)
            worker.requestInterruption();
        else
            worker.setPauseRequested(false);
        ASSERT_TRUE(worker.wait(10000));
        EXPECT_EQ(TempDir::read(second), stopWhilePaused ? "x" : "y");
        EXPECT_EQ(host.summary().stopped, stopWhilePaused);
        // Stopped while paused, only the first file counts as looked at; resumed, both do.
        EXPECT_EQ(host.summary().filesLookedAt, stopWhilePaused ? 1 : 2);
    }
}

// A write that fails half-way (here: the file size limit, as on a full disk) leaves the old
// content, marks the file, logs why, and the run goes on.
TEST_F(RunTest, FailedWriteKeepsTheFileAndTheRunGoesOn) {
    const QString big = files.write("big.txt", "x");
    const QString small = files.write("small.txt", "none");
    // A 64 KiB replace text makes the new content larger than the 16 KiB file-size limit set
    // below, so writing big.txt fails part-way.
    ReplaceOptions o = options("x", QString(64 * 1024, u'y'), {big, small});
    QList<QByteArray> after;
    {
        struct sigaction ignore {};
        // SIGXFSZ is ignored, so going past the limit makes the write return an error instead of
        // ending the test process.
        ignore.sa_handler = SIG_IGN;
        struct sigaction old {};
        ::sigaction(SIGXFSZ, &ignore, &old);
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = 16 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The limit and the handler are restored right after the run, so the test's own later
        // reads and writes are not limited.
        run(o);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::sigaction(SIGXFSZ, &old, nullptr);
    }
    EXPECT_EQ(TempDir::read(big), "x");
    EXPECT_EQ(host.rows()[1].status, "CHYBA ZÁPISU, soubor beze změny") << "a full disk is no write protection";
    EXPECT_EQ(host.summary().failed, 1);
    EXPECT_EQ(host.rows()[2].status, "text nenalezen") << "the next file is still looked at";
    EXPECT_TRUE(host.summary().text.startsWith("prohledáno 2 souborů"));
    const QStringList log = host.logLines(false);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) {
        return l.startsWith(QStringLiteral("soubor ") + big + QStringLiteral(" nelze uložit: "));
    })) << log.join('\n').toStdString();
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left behind";
}

// Each item reads what the item before it left, also when that item converted the encoding.
TEST_F(RunTest, LaterQueueItemsSeeTheEarlierItemsResult) {
    const QString path = files.write("chain.txt", "\xE8" "aj");
    ReplaceOptions o = options({}, {}, {path});
    o.tab = RunTab::Queue;
    o.outputChoice = 5; // UTF-16 LE
    // The third find text exists only after the first two items, and only in the file after its
    // UTF-16 conversion. Each count is 1x only if every item sees the previous item's result.
    host.queue = {{"aj", "ajík", {}}, {"ík", "IK", {}}, {"čajIK", "done", {}}};
    run(o);
    EXPECT_EQ(host.rows()[1].counts, "1x 1x 1x");
    EXPECT_EQ(host.rows()[1].encodingIn, "unicode") << "the last item read the converted file";
    EXPECT_EQ(TempDir::read(path), QByteArray("\xFF\xFE" "d\0o\0n\0e\0", 10));
}

// Changed files reach the disk together after the run has looked at them; one that cannot be
// replaced then (here: another file took its name) still gets its status in its row, and keeps
// its place in the order.
TEST_F(RunTest, AFileThatCannotBeReplacedAtTheFlushIsReportedInItsRow) {
    const QString a = files.write("a.txt", "x");
    const QString b = files.write("b.txt", "x");
    host.onProgress = [&](int filesDone) {
        // At progress 1, a.txt has been looked at but not yet written. Renaming it and putting a
        // folder under its name leaves a different object there for the flush.
        if (filesDone == 1) { // a.txt waits for the flush: another file takes its name
            QFile::rename(a, a + ".old");
            QDir().mkdir(a);
        }
    };
    run(options("x", "y", {a, b}));
    const auto rows = host.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].path, a);
    EXPECT_EQ(rows[1].status, "změněn během nahrazování");
    EXPECT_EQ(rows[2].status, "OK");
    EXPECT_EQ(host.summary().failed, 1);
    EXPECT_EQ(TempDir::read(b), "y");
    const QStringList log = host.logLines(false);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) {
        return l.startsWith("soubor " + a + " byl během nahrazování změněn, nic nezapsáno");
    })) << log.join('\n').toStdString();
    // The folder named a.txt is no file, so only a.txt.old and b.txt are listed, and no temporary
    // file remains.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt.old", "b.txt"}));
    EXPECT_EQ(TempDir::read(a + ".old"), "x");
}

// A file listed twice, once through a link: the second visit reads what the first one wrote.
TEST_F(RunTest, TheSameFileUnderTwoNamesChangesTwice) {
    const QString path = files.write("same.txt", "a");
    const QString link = files.file("link.txt");
    ASSERT_TRUE(QFile::link(path, link));
    // The item turns each a into ab. The link visit reads what the first visit wrote, so "a"
    // becomes "ab" and then "abb".
    host.queue = {{"a", "ab", {}}};
    ReplaceOptions o = options({}, {}, {path, link});
    o.tab = RunTab::Queue;
    run(o);
    EXPECT_EQ(TempDir::read(path), "abb");
    // The write went into the target, and the link itself stays a symbolic link.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The file that was read is the file that is written: swapped for a link to another file while
// the run had it in hand, nothing is written anywhere and the file counts as an error.
TEST_F(RunTest, AFileSwappedDuringItsReplacementIsNotWritten) {
    const QString path = files.write("listed.txt", "cat");
    const QString secret = files.write("secret.txt", "private cat");
    ReplaceOptions o = options("cat", "dog", {path});
    o.ask = true;
    // The swap happens while the change question is open, after the file was read and before
    // anything is written.
    host.onAskChange = [&](const AskRequest&) {
        QFile::rename(path, files.file("listed.old"));
        QFile::link(secret, path);
        AskReply reply;
        reply.answer = AskAnswer::Change;
        return reply;
    };
    run(o);
    EXPECT_EQ(host.rows()[1].status, "změněn během nahrazování");
    EXPECT_EQ(host.summary().failed, 1);
    EXPECT_EQ(TempDir::read(secret), "private cat");
    // Neither the linked secret nor the renamed original gets the new text.
    EXPECT_EQ(TempDir::read(files.file("listed.old")), "cat");
}

// A FIFO or a folder in the list is looked at without being opened for writing, and never
// holds the run.
TEST_F(RunTest, ListedFifoAndFolderNeverHoldTheRun) {
    const QString fifo = files.file("pipe");
    // Opening a FIFO with no writer for reading blocks under POSIX. The run must pass over it and
    // the folder and still process t.txt within run()'s wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0444), 0);
    const QString folder = files.file("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString text = files.write("t.txt", "cat");
    run(options("cat", "dog", {fifo, folder, text})); // fails (no hang) within the run's wait
    EXPECT_EQ(host.rows().size(), 3);
    EXPECT_EQ(host.rows()[3].status, "OK");
    EXPECT_EQ(TempDir::read(text), "dog");
}

// "Přerušit nahrazování" in the backup failure question ends the run without changing the file
// whose backup failed.
TEST_F(RunTest, AbortAtABackupFailureLeavesTheFileUnchanged) {
    const QString path = files.write("x.txt", "cat");
    ASSERT_TRUE(QDir().mkdir(path + ".bak")); // the copy next to it cannot be written
    const QString next = files.write("y.txt", "cat");
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special ? "in memory" : "plain text");
        ReplaceOptions o = options("cat", "dog", {path, next});
        o.backupOn = true;
        o.backupNextToFile = true;
        if (special)
            o.ask = true; // the in-memory path, with its three choices
        host.askAnswers = {AskAnswer::Change, AskAnswer::Change};
        // The abort choice is answer 4 on the plain-text path and 3 on the in-memory one. In both,
        // x.txt keeps "cat" and y.txt is never changed.
        host.answers = {special ? 3 : 4};
        run(o);
        EXPECT_EQ(TempDir::read(path), "cat");
        EXPECT_EQ(host.stopCommands(), special ? 2 : 1);
        EXPECT_TRUE(host.rows()[1].status.contains(QStringLiteral("NEZMĚNĚN, záloha selhala"))) << host.rows()[1].status.toStdString();
        EXPECT_EQ(TempDir::read(next), "cat") << "the stop ends the run after the file";
        EXPECT_GE(host.summary().failed, 1);
    }
}

// A file name cannot forge or split a line of the log.
TEST_F(RunTest, ControlCharactersOfAFileNameAreLoggedAsEscapes) {
    // Both names hold line breaks. The log shows them as backslash escapes, as the two\nlines\r
    // check shows, so no name splits or adds a log line.
    const QString path = files.write("evil\n12.12.26 10:00:00  úspěšně.txt", "cat");
    const QString real = files.write(QStringLiteral("two\nlines\r.txt"), "cat");
    run(options("cat", "dog", {real, path}));
    const QStringList log = host.logLines(false);
    EXPECT_TRUE(log.contains(files.file("two\\nlines\\r.txt") + " ...1x")) << log.join('|').toStdString();
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
}

// A run marks in the backup's index every file it goes on to change, so the restore puts back
// exactly those: the oldest content of a file listed twice, in place for a hard-linked one, and
// nothing for the file the run never changed or whose change failed.
TEST_F(RunTest, RestoreAfterARunPutsBackExactlyWhatTheRunChanged) {
    const QString a = files.write("a.txt", "cat a");
    const QString none = files.write("none.txt", "nothing");
    const QString twice = files.write("twice.txt", "cat");
    const QString linked = files.write("linked.txt", "cat linked");
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(files.file("other.txt")).constData()), 0);
    const QString ro = files.write("ro.txt", "cat ro");
    ASSERT_EQ(::chmod(QFile::encodeName(ro).constData(), 0444), 0);
    // twice is listed twice and so doubled twice, and linked shares its file with other.txt. ro
    // cannot be written and none has no hit, so three files are changed.
    ReplaceOptions o = options("cat", "cat cat", {a, none, twice, linked, ro, twice});
    o.backupOn = true;
    run(o);
    ASSERT_EQ(TempDir::read(twice), "cat cat cat cat");
    ASSERT_EQ(TempDir::read(files.file("other.txt")), "cat cat linked");

    quorvex::test::FakeHost restore;
    // The restore reads the backup and index the run left in the data folder. It must put back a,
    // twice's first content and linked in place, and nothing else.
    const RestoreOutcome outcome = restoreFromBackup(data.path(), restore);
    EXPECT_EQ(outcome.restored, 3) << restore.logLines.join('\n').toStdString();
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_TRUE(restore.askedText.startsWith("Obnovit následujících 3 souborů:"));
    EXPECT_EQ(TempDir::read(a), "cat a");
    EXPECT_EQ(TempDir::read(twice), "cat") << "the oldest content of a file listed twice";
    EXPECT_EQ(TempDir::read(files.file("other.txt")), "cat linked") << "hard links stay linked";
    EXPECT_EQ(TempDir::read(none), "nothing");
    EXPECT_EQ(TempDir::read(ro), "cat ro");
    EXPECT_TRUE(restore.logLines.contains("úspěšně obnoveno 3 souborů")) << restore.logLines.join('\n').toStdString();
}
