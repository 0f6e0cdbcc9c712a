/*
 * Runs the Tnahraz replace worker on real Writer and Calc files through LibreOffice and checks
 * what a run leaves behind: counts per file and per queued pair, one office start per run, the
 * sheet's file mode, no stray files, the backup's copy of the original, and the statuses when the
 * office is missing or hangs. The fixture points the data folder at a fresh temporary folder in
 * SetUp and clears it in TearDown. Each test builds its options with options() and runs them
 * through runWith(), which blocks until the worker thread and the host both report the end. Tests
 * that need LibreOffice skip themselves when it is not registered.
 */
#include "engine/RecordingRunHost.h"
#include "engine/Restore.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"
#include "platform/OfficeAutomation.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvex::engine;
using quorvex::test::EnvScope;
using quorvex::test::TempDir;

namespace {

// QUORVEX_TEST_DATA is pasted next to a string literal inside QStringLiteral, so it must expand to
// a string literal itself.
QByteArray fixture(const QString& name) { return TempDir::read(QStringLiteral(QUORVEX_TEST_DATA "/") + name); }

class AutomationTest : public ::testing::Test {
protected:
    // The backup file ("qx_zaloha.dat") is written into the data folder, so each test gets its
    // own; TearDown resets it so no later test points at a deleted folder.
    void SetUp() override { quorvex::platform::setDataFolder(data.path()); }
    void TearDown() override { quorvex::platform::setDataFolder({}); }

    // Both names must be registered, because the runs below mix .doc and .xls files.
    static bool haveLibreOffice() {
        return quorvex::platform::officeAutomationRegistered(QStringLiteral("Word.Application")) &&
               quorvex::platform::officeAutomationRegistered(QStringLiteral("Excel.Application"));
    }
    ReplaceOptions options(const QString& from, const QString& to, QStringList list) {
        ReplaceOptions o;
        o.findText = from;
        o.replaceText = to;
        o.caseSensitive = true;
        o.officeAutomation = true;
        o.files = std::move(list);
        return o;
    }
    // ASSERT_ fails only this helper, not the calling test; the worker gets at most 300000 ms
    // (five minutes) to finish.
    static void runWith(const ReplaceOptions& o, RecordingRunHost& h) {
        Tnahraz worker(o, h);
        worker.start();
        ASSERT_TRUE(worker.wait(300000));
        ASSERT_TRUE(h.ended());
    }
    // A stand-in for soffice that notes each start and then runs the real one.
    QString countingOffice() {
        // The script appends one "start" line to the file "starts" per launch and then execs the
        // real program with every argument, so counting lines counts office starts.
        const QString real = quorvex::platform::libreOfficeProgram();
        const QString script = files.write(QStringLiteral("soffice"),
                                           "#!/bin/sh\necho start >> " + QFile::encodeName(files.file("starts")) +
                                               "\nexec " + QFile::encodeName(real) + " \"$@\"\n");
        ::chmod(QFile::encodeName(script).constData(), 0755);
        return script;
    }

    TempDir data;
    TempDir files;
};

TEST_F(AutomationTest, WriterAndCalcReplaceWithOneLibreOfficePerRun) {
    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice with its Python bridge is not installed";
    // Kept in a named local so the pointer handed to EnvScope stays valid for as long as the scope
    // lives.
    const QByteArray counting = countingOffice().toUtf8();
    EnvScope office{"QUORVEX_SOFFICE", counting.constData()};
    const QString doc = files.write(QStringLiteral("report.doc"), fixture(QStringLiteral("report.doc")));
    const QString xls = files.write(QStringLiteral("sheet.xls"), fixture(QStringLiteral("sheet.xls")));
    ::chmod(QFile::encodeName(xls).constData(), 0640);

    RecordingRunHost host;
    ReplaceOptions o = options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {doc, xls});
    // With the Queue tab each row's counts list hits per queued pair in order: for the .doc "5x
    // 0x" is five hits of the first pair and none of "apple".
    host.queue = {{QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {}}, {QStringLiteral("apple"), QStringLiteral("quince"), {}}};
    o.tab = RunTab::Queue;
    runWith(o, host);
    // Writer finds across formatting and in the header and footer too.
    EXPECT_EQ(host.rows().value(1).status, QStringLiteral("OK"));
    EXPECT_EQ(host.rows().value(1).counts, QStringLiteral("5x 0x"));
    EXPECT_EQ(host.rows().value(2).counts, QStringLiteral("0x 4x"));
    // A single line means both files were handled by one office launch.
    EXPECT_EQ(TempDir::read(files.file(QStringLiteral("starts"))), "start\n");
    struct stat st {};
    ::stat(QFile::encodeName(xls).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the two documents and the two helper files may remain; any temporary or lock file left
    // in the folder fails here.
    for (const QString& left : QDir(files.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(left == "report.doc" || left == "sheet.xls" || left == "soffice" || left == "starts")
            << left.toStdString();

    // What LibreOffice reads back: "jen ukaž" counts and changes nothing.
    const QByteArray changedDoc = TempDir::read(doc);
    RecordingRunHost check;
    // Empty replacements with onlyShow set make this a counting pass: the .doc now has 5 "Zorvex",
    // 0 "Quorvex", 0 "quince".
    check.queue = {{QStringLiteral("Zorvex"), {}, {}}, {QStringLiteral("Quorvex"), {}, {}}, {QStringLiteral("quince"), {}, {}}};
    o.onlyShow = true;
    runWith(o, check);
    EXPECT_EQ(check.rows().value(1).counts, QStringLiteral("5x 0x 0x"));
    EXPECT_EQ(check.rows().value(2).counts, QStringLiteral("0x 0x 4x"));
    // Byte-for-byte the same after the show-only run.
    EXPECT_EQ(TempDir::read(doc), changedDoc);
}

TEST_F(AutomationTest, OnlyFirstChangesTheFirstHitOfEveryCell) {
    if (!haveLibreOffice())
        GTEST_SKIP() << "LibreOffice with its Python bridge is not installed";
    const QString xls = files.write(QStringLiteral("sheet.xls"), fixture(QStringLiteral("sheet.xls")));
    RecordingRunHost host;
    ReplaceOptions o = options(QStringLiteral("apple"), QStringLiteral("quince"), {xls});
    o.onlyFirst = true;
    o.backupOn = true;
    runWith(o, host);
    EXPECT_EQ(host.rows().value(1).counts, QStringLiteral("1x"));
    // "zálohuj": the sheet as it was is in the backup, whole.
    const QString backupName = data.file(QStringLiteral("qx_zaloha.dat"));
    const QList<BackupRecord> records = scanBackupFile(backupName).records;
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().path, xls);
    EXPECT_EQ(TempDir::read(backupName).mid(records.first().contentOffset, records.first().contentLength),
              fixture(QStringLiteral("sheet.xls")));

    // Both cells changed once, the first a cell before the last one: two of each remain.
    RecordingRunHost check;
    o.onlyFirst = false;
    o.onlyShow = true;
    o.tab = RunTab::Queue;
    check.queue = {{QStringLiteral("quince"), {}, {}}, {QStringLiteral("apple"), {}, {}}};
    runWith(o, check);
    EXPECT_EQ(check.rows().value(1).counts, QStringLiteral("2x 2x"));
}

TEST_F(AutomationTest, MissingOrHangingLibreOfficeGivesStatusesAndTheRunEnds) {
    const QString doc = files.write(QStringLiteral("a.doc"), fixture(QStringLiteral("report.doc")));
    const QString xls = files.write(QStringLiteral("b.xls"), fixture(QStringLiteral("sheet.xls")));
    const QString txt = files.write(QStringLiteral("c.txt"), "Quorvex");
    {
        // With the office path pointing nowhere, each office file gets its own error status while
        // the plain .txt is still replaced, so two files count as failed.
        EnvScope missing{"QUORVEX_SOFFICE", "/nonexistent/soffice"};
        EXPECT_FALSE(quorvex::platform::officeAutomationRegistered(QStringLiteral("Word.Application")));
        RecordingRunHost host;
        runWith(options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {doc, xls, txt}), host);
        EXPECT_EQ(host.rows().value(1).status, QStringLiteral("Chyba DOC: LibreOffice is not installed"));
        EXPECT_EQ(host.rows().value(2).status, QStringLiteral("Cannot initialize Excel application"));
        EXPECT_EQ(host.rows().value(3).status, QStringLiteral("OK"));
        EXPECT_EQ(host.summary().failed, 2);
    }
    // The hanging case needs the Python bridge to get as far as launching the office program.
    if (quorvex::platform::unoPython().isEmpty())
        GTEST_SKIP() << "the Python bridge is not installed";
    // A program that sleeps 600 s in place of the office; with the 2000 ms timeout the run must
    // still end well under 30 s, report a "Chyba DOC: " status and leave the document untouched.
    const QString hanging = files.write(QStringLiteral("hang"), "#!/bin/sh\nsleep 600\n");
    ::chmod(QFile::encodeName(hanging).constData(), 0755);
    const QByteArray hangingName = hanging.toUtf8();
    EnvScope office{"QUORVEX_SOFFICE", hangingName.constData()};
    EnvScope timeout{"QUORVEX_OFFICE_TIMEOUT_MS", "2000"};
    RecordingRunHost host;
    QElapsedTimer clock;
    clock.start();
    runWith(options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {doc}), host);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(host.rows().value(1).status.startsWith(QStringLiteral("Chyba DOC: "))) << host.rows().value(1).status.toStdString();
    EXPECT_EQ(TempDir::read(doc), fixture(QStringLiteral("report.doc")));
}

} // namespace
