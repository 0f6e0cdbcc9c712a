/*
 * Tests the background upload run and its helpers against a shell script client that copies the
 * script it gets, records the file modes of script and log, logs one transfer line per put line
 * less a chosen number, and exits with a chosen code. Fixture writes that client into a fresh
 * temporary folder and builds a RunRequest with a given number of put lines. runToEnd starts an
 * UploadRun and spins a local event loop until finished arrives or a timeout ends it. The table
 * test sets the client's behaviour through environment variables before each run, then checks the
 * outcome kind, the log lines, the preview colours and what is left of the script and log files.
 * Further tests cover cancelling, a program that cannot start, client path resolution and log
 * parsing.
 */
#include "upload/UploadRun.h"

#include "StandInClient.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quorvex::upload;
using quorvex::test::TempDir;

namespace {

// Builds a QString from a UTF-8 literal, since the expected messages hold non-ASCII letters.
QString u8(const char* text) { return QString::fromUtf8(text); }


// Each Fixture owns its own TempDir, so the client, the script, the log and the seen-script and
// seen-mode files the client writes beside itself do not carry over from one table row to the
// next.
struct Fixture {
    TempDir dir;
    QString client;
    Fixture() {
        client = quorvex::test::writeStandInClient(dir);
    }
    // The script uses LF endings and no BOM; the first test checks that the client received it
    // with a BOM and CR LF, so the run converts it. With expected 3 the script holds three put
    // lines, which the client counts with grep to decide how many transfer lines to log.
    RunRequest request(int expected, UploadMode mode = UploadMode::Overwrite) const {
        RunRequest r;
        // Dereferenced without a check, so resolveClient must accept the executable script with an
        // empty wine path.
        r.client = *resolveClient(client, QString());
        r.scriptText = QStringLiteral("option batch continue\nopen \"web\"\n") + QStringLiteral("put \"/a\" \"/b/\"\n").repeated(expected) + QStringLiteral("exit");
        r.scriptPath = dir.file("qx-winscp-script.txt");
        r.logPath = dir.file("qx-winscp-log.txt");
        r.expected = expected;
        r.mode = mode;
        return r;
    }
};

// The handler copies the outcome and quits the loop, and the 20 s single shot ends a run that
// never finishes so the test fails instead of hanging. The handler is connected before start, so
// an outcome emitted during start is caught too. If start returns false the loop is skipped.
// whileRunning fires 300 ms into the loop, while the client is still going.
RunOutcome runToEnd(UploadRun& run, const RunRequest& request, const std::function<void()>& whileRunning = {}) {
    RunOutcome outcome;
    QEventLoop loop;
    QObject::connect(&run, &UploadRun::finished, &loop, [&](const RunOutcome& o) {
        outcome = o;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (run.start(request)) {
        if (whileRunning) QTimer::singleShot(300, &loop, whileRunning);
        loop.exec();
    }
    return outcome;
}

// missing, exitCode and error are the values given to STANDIN_MISSING, STANDIN_EXIT and
// STANDIN_ERROR; logStarts has one prefix per expected log line and colours one entry per preview
// line.
struct EnvCase {
    const char* what;
    QByteArray missing, exitCode, error;
    UploadMode mode;
    RunOutcome::Kind kind;
    QStringList logStarts; // each log line starts with this
    QList<LineColour> colours;
};

// All rows use three puts. missing "1" makes the client log two transfers, so the count reads 2 /
// 3: in Overwrite mode that is a Mismatch, while in Skip mode it is shown in red and then counted
// as a success in green. Exit code 4 gives Failed, and the client's error line appears among the
// details.
const EnvCase kEnvCases[] = {
    {"all transfers done", "0", "0", "", UploadMode::Overwrite, RunOutcome::Kind::Success,
     {u8("Úspěšně dokončeno 3 / 3")}, {LineColour::Green}},
    {"a missing transfer in mode 0 is a failure", "1", "0", "", UploadMode::Overwrite, RunOutcome::Kind::Mismatch,
     {u8("Upload dokončen, ale počet přenesených souborů nesedí: 2 / 3\r\n...\r\n")}, {LineColour::Red}},
    {"a missing transfer in mode 2 is reported, then success", "1", "0", "", UploadMode::Skip, RunOutcome::Kind::Success,
     {u8("Upload dokončen, ale počet přenesených souborů nesedí: 2 / 3"), u8("Úspěšně dokončeno 2 / 3")},
     {LineColour::Red, LineColour::Green}},
    {"an error exit with the matching log lines as details", "2", "4", "Permission denied: /b/x", UploadMode::Overwrite,
     RunOutcome::Kind::Failed,
     {u8("WinSCP skončil s chybou. Exit code: 4\r\n...\r\n< 2024-01-01 Permission denied: /b/x\r\n\r\nCelý log: ")},
     {LineColour::Red}},
};

// The variables are set before each run because the client process inherits them; each row sets
// all three, since values from the previous row would otherwise remain.
TEST(UploadRunStandIn, ResultLinesFollowExitCodeAndTransferCount) {
    for (const EnvCase& c : kEnvCases) {
        Fixture f;
        qputenv("STANDIN_MISSING", c.missing);
        qputenv("STANDIN_EXIT", c.exitCode);
        qputenv("STANDIN_ERROR", c.error);
        UploadRun run;
        const RunRequest request = f.request(3, c.mode);
        const RunOutcome outcome = runToEnd(run, request);
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        ASSERT_EQ(outcome.logLines.size(), c.logStarts.size()) << c.what;
        for (int i = 0; i < c.logStarts.size(); ++i)
            EXPECT_TRUE(outcome.logLines[i].cs.startsWith(c.logStarts[i])) << c.what << ": " << outcome.logLines[i].cs.toStdString();
        QList<LineColour> colours;
        for (const PreviewLine& line : outcome.previewLines) colours.append(line.colour);
        EXPECT_EQ(colours, c.colours) << c.what;
        // completed is true exactly for the Success rows, which includes the Skip row with a
        // missing transfer.
        EXPECT_EQ(outcome.completed, c.kind == RunOutcome::Kind::Success) << c.what;
        if (c.kind != RunOutcome::Kind::Success) {
            // A failed or mismatched run ends its log line with the full log path, so the user can
            // open the whole log.
            EXPECT_TRUE(outcome.logLines.last().cs.endsWith(u8("Celý log: ") + request.logPath)) << c.what;
        }

        // The client saw the script as UTF-8 with a BOM and CR LF, private to the user; the
        // script is gone afterwards, the log stays.
        EXPECT_EQ(TempDir::read(f.dir.file("seen-script")),
                  QByteArray("\xEF\xBB\xBFoption batch continue\r\nopen \"web\"\r\n") +
                      QByteArray("put \"/a\" \"/b/\"\r\n").repeated(3) + "exit");
        // The client runs stat on the log before it writes to it, so the run must have created
        // both the script and the log with mode 600 before starting the client.
        EXPECT_EQ(TempDir::read(f.dir.file("seen-mode")), QByteArray("600\n600\n"));
        // The script is removed once the run ends, but the log stays, so the path named in the
        // message still exists.
        EXPECT_FALSE(QFileInfo::exists(request.scriptPath));
        EXPECT_TRUE(QFileInfo::exists(request.logPath));
    }
    // Cleared so the tests that follow get the client's defaults: 0 missing, exit 0, no error
    // line.
    for (const char* name : {"STANDIN_MISSING", "STANDIN_EXIT", "STANDIN_ERROR"}) qunsetenv(name);
}

// STANDIN_SLEEP 30 keeps the client alive for 30 s. cancel is called 300 ms into the loop, so an
// end within 10 s shows that the process was stopped rather than waited for.
TEST(UploadRunStandIn, CancelEndsTheClientWithoutBlocking) {
    Fixture f;
    qputenv("STANDIN_SLEEP", "30");
    UploadRun run;
    QElapsedTimer clock;
    clock.start();
    const RunOutcome outcome = runToEnd(run, f.request(1), [&run] {
        EXPECT_TRUE(run.isRunning());
        run.cancel();
    });
    qunsetenv("STANDIN_SLEEP");
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Cancelled);
    EXPECT_FALSE(run.isRunning());
    EXPECT_FALSE(outcome.completed);
}

// The file holds plain text and has no execute permission, so the process cannot start. start
// returns false and finished has already been emitted, which is why a plain connect without an
// event loop is enough to catch the outcome.
TEST(UploadRunStandIn, AProgramThatCannotStartIsReported) {
    TempDir dir;
    const QString notExecutable = dir.write("winscp", "not a program");
    UploadRun run;
    RunRequest r;
    // The fields are path, client kind and wine flag, in the same order as the lftp client further
    // down.
    r.client = {notExecutable, Client::WinScp, false};
    r.scriptText = QStringLiteral("exit");
    r.scriptPath = dir.file("qx-winscp-script.txt");
    r.logPath = dir.file("qx-winscp-log.txt");
    RunOutcome outcome;
    QObject::connect(&run, &UploadRun::finished, [&](const RunOutcome& o) { outcome = o; });
    EXPECT_FALSE(run.start(r));
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::StartFailed);
    ASSERT_TRUE(outcome.message);
    EXPECT_TRUE(outcome.message->cs.startsWith(u8("Nepodařilo se spustit WinSCP: ")));
    EXPECT_FALSE(QFileInfo::exists(r.scriptPath));
}

// effectiveClientPath trims spaces and, once a console WinSCP.com sits beside the .EXE, returns
// that instead. An .EXE cannot be resolved without a wine path. Under wine the command is "wine"
// with the .com, and the script and log paths are written on drive Z: with backslashes. lftp runs
// inside the given terminal with -e and reads its script with -f, and its log path is not on the
// command line.
TEST(UploadClient, ConsoleVariantWineAndLftp) {
    TempDir dir;
    const QString exe = dir.write("WinSCP.EXE", "MZ");
    // While only the .EXE exists, the trimmed path comes back unchanged.
    EXPECT_EQ(effectiveClientPath(QStringLiteral("  ") + exe + QStringLiteral(" ")), exe);
    const QString com = dir.write("WinSCP.com", "MZ");
    EXPECT_EQ(effectiveClientPath(exe), com);

    EXPECT_EQ(resolveClient(exe, QString()), std::nullopt) << "a Windows program without wine";
    const auto viaWine = resolveClient(exe, QStringLiteral("/usr/bin/wine"));
    ASSERT_TRUE(viaWine);
    EXPECT_TRUE(viaWine->wine);
    EXPECT_EQ(clientCommand(*viaWine, QStringLiteral("/d/s.txt"), QStringLiteral("/d/l.txt")),
              (Command{"wine", {com, "/script=Z:\\d\\s.txt", "/log=Z:\\d\\l.txt"}}));
    EXPECT_EQ(resolveClient(dir.file("missing"), QString()), std::nullopt);

    const ResolvedClient lftp{QStringLiteral("/usr/bin/lftp"), Client::Lftp, false};
    EXPECT_EQ(clientOf(QStringLiteral("/usr/bin/lftp")), Client::Lftp);
    EXPECT_EQ(clientCommand(lftp, QStringLiteral("/d/s t.txt"), QStringLiteral("/d/l.txt"), QStringLiteral("/usr/bin/x-terminal-emulator")),
              (Command{"/usr/bin/x-terminal-emulator", {"-e", "/usr/bin/lftp", "-f", "/d/s t.txt"}}));
}

// For WinScp every "Transfer done:" counts, even when two share a line, giving 3. For Lftp the two
// "local -> url" lines count, and the blank line and the error line do not.
TEST(UploadLog, CountsAndDetails) {
    EXPECT_EQ(countTransfers("Transfer done: a\nTransfer done: b Transfer done: c\n", Client::WinScp), 3);
    EXPECT_EQ(countTransfers("2024 /w/a -> sftp://h/a 0-3\n\nlftp: put: Access failed\n2024 /w/b -> sftp://h/b\n", Client::Lftp), 2);
    // Without a telling line, the last ten lines.
    QByteArray log;
    for (int i = 1; i <= 12; ++i) log += "line " + QByteArray::number(i) + "\r\n";
    EXPECT_TRUE(logDetails(log).startsWith(QStringLiteral("...\r\nline 3\r\n")));
    EXPECT_TRUE(logDetails(log).endsWith(QStringLiteral("line 12\r\n\r\n")));
    // When some lines read as errors, only those are kept ("ok" is dropped), still after "..." and
    // with CR LF endings. An empty log gives an empty string.
    EXPECT_EQ(logDetails(u8("ok\nNepodařilo se otevřít\nNo such file or directory\n").toUtf8()),
              u8("...\r\nNepodařilo se otevřít\r\nNo such file or directory\r\n\r\n"));
    EXPECT_EQ(logDetails(QByteArray()), QString());
}

} // namespace
