// The queue options of the command line, through the real program: "-loadqueue", "-importcsv"
// and "-runqueue" with "-close", as another program drives Quorvex.
#include "core/Base64Text.h"
#include "core/StyledText.h"
#include "support/TempDir.h"
#include "ProgramRun.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

using quorvex::test::TempDir;

namespace {

// Each test gets a fresh temporary folder holding a data folder, a home of its own and two text
// files, and run() starts the real program against them, so every file the program reads or writes
// lives inside that folder.
class QueueCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("home"));
        data = dir.file("data");
        fileA = dir.write("a.txt", "cat and dog\r\n");
        fileB = dir.write("b.txt", "no pets\n");
        // The file list qxs.dat in the data folder starts with a UTF-8 byte-order mark and names
        // a.txt and b.txt by full path, one per CRLF-ended line.
        dir.write("data/qxs.dat", "\xef\xbb\xbf" + fileA.toUtf8() + "\r\n" + fileB.toUtf8() + "\r\n");
    }

    struct Ended {
        int status = -1;
        QString log; // stamps shown as <T>
    };

    Ended run(QStringList arguments) {
        const QString logFile = dir.file("run.log");
        // The log of an earlier run in the same test is deleted first, so what is read afterwards
        // cannot be left over from it.
        QFile::remove(logFile);
        // "-cfgpath:" goes in front of whatever the test passes and "-writelog:" goes behind it,
        // so every run uses this test's data folder and log file.
        arguments.prepend("-cfgpath:" + data);
        arguments << "-writelog:" + logFile;
        QProcess program;
        program.setProcessEnvironment(quorvex::test::programEnvironment(dir.file("home")));
        program.start(QStringLiteral(QUORVEX_PROGRAM), arguments);
        // These are EXPECTs, not ASSERTs, so a program that hangs or crashes is reported and run()
        // still returns an exit code and whatever log exists.
        EXPECT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), quorvex::test::withoutLogStamps(QString::fromUtf8(TempDir::read(logFile)))};
    }

    // Two rows where the second works on what the first made.
    static QByteArray savedQueue() {
        using quorvex::StyledText;
        // One saved row: the find text and the replace text, each a plain StyledText put through
        // richedit2base64, joined by a comma, ended by CRLF and turned into Latin-1 bytes.
        auto line = [](const char* find, const char* replace) {
            return (quorvex::richedit2base64(StyledText::plain(find)) + "," +
                    quorvex::richedit2base64(StyledText::plain(replace)) + "\r\n")
                .toLatin1();
        };
        // Applied in order to "cat and dog", the first row gives "dog and dog" and the second
        // gives "bird and bird"; with the rows swapped the result would be "dog and bird", so the
        // expected text checks the order.
        return line("cat", "dog") + line("dog", "bird");
    }

    TempDir dir;
    QString data, fileA, fileB;
};

} // namespace

// The saved queue is loaded and run over both files; b.txt holds neither word and stays as it was,
// and the queue file itself is left byte for byte unchanged.
TEST_F(QueueCommandLine, LoadQueueRunsTheSavedQueueAndEnds) {
    dir.write("data/qxs_fronta.dat", savedQueue());
    const Ended ended = run({"-loadfiles", "-loadqueue", "-runqueue", "-close"});
    EXPECT_EQ(ended.status, 0) << ended.log.toStdString();
    EXPECT_EQ(TempDir::read(fileA), "bird and bird\r\n");
    EXPECT_EQ(TempDir::read(fileB), "no pets\n");
    EXPECT_EQ(TempDir::read(data + "/qxs_fronta.dat"), savedQueue());
    EXPECT_TRUE(ended.log.contains(QString::fromUtf8("<T>  nahrávám data do fronty...fronta byla načtena\r\n")))
        << ended.log.toStdString();
    EXPECT_TRUE(ended.log.contains(QString::fromUtf8("každý soubor projde frontou následujících nahrazení\r\n"
                                                     "CO SE MÁ NAHRADIT:cat\r\nČÍM SE MÁ NAHRADIT:dog\r\n"
                                                     "CO SE MÁ NAHRADIT:dog\r\nČÍM SE MÁ NAHRADIT:bird\r\n")))
        << ended.log.toStdString();
    // endsWith requires the exit line to be the last thing logged, with no line end after it.
    EXPECT_TRUE(ended.log.endsWith(QString::fromUtf8("<T>  konec programu, návratový kód 0")));
}

TEST_F(QueueCommandLine, ImportCsvRunsTheImportedRows) {
    // The fields are separated by semicolons, and the second replacement is quoted because it
    // holds one; the rows turn "cat and dog" into "dog and dog" and then into "bi;rd and bi;rd".
    const QString csv = dir.write("rows.csv", "cat;dog\r\ndog;\"bi;rd\"\r\n"); // no mark: ANSI
    const Ended ended = run({"-loadfiles", "-importcsv:" + csv, "-runqueue", "-close"});
    EXPECT_EQ(ended.status, 0) << ended.log.toStdString();
    EXPECT_EQ(TempDir::read(fileA), "bi;rd and bi;rd\r\n");
    EXPECT_FALSE(QFile::exists(data + "/qxs_fronta.dat")); // importing does not save
    EXPECT_TRUE(ended.log.contains(QString::fromUtf8("<T>  Importuji frontu z ") + csv + "...\r\n" +
                                   QString::fromUtf8("<T>  importováno 2 řádek fronty\r\n")))
        << ended.log.toStdString();
}

// A CSV that is not there leaves the queue as it was; the queue run that was to use it does not
// start, and "-close" ends the program with status 1 instead of changing files with another queue.
TEST_F(QueueCommandLine, AMissingCsvIsLoggedAndNoRunStarts) {
    dir.write("data/qxs_fronta.dat", savedQueue());
    const QString csv = dir.file("gone.csv");
    const Ended ended = run({"-loadfiles", "-loadqueue", "-importcsv:" + csv, "-runqueue", "-close"});
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(TempDir::read(fileA), "cat and dog\r\n");
    EXPECT_TRUE(ended.log.contains(QString::fromUtf8("<T>  Pozor, nebyl nalezen soubor CSV pro import ") + csv + "\r\n"))
        << ended.log.toStdString();
    // No "Importuji" line means the missing file is reported before any import begins.
    EXPECT_FALSE(ended.log.contains("Importuji"));
    EXPECT_TRUE(ended.log.endsWith(QString::fromUtf8("<T>  nahrazování se nespustilo\r\n"
                                                     "<T>  konec programu, návratový kód 1")))
        << ended.log.toStdString();
}

TEST_F(QueueCommandLine, WithoutASavedQueueNoRunStarts) {
    // No qxs_fronta.dat is written here, so "-loadqueue" has nothing to load; a.txt keeps its text
    // and no run start is logged.
    const Ended ended = run({"-loadfiles", "-loadqueue", "-runqueue", "-close"});
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(TempDir::read(fileA), "cat and dog\r\n");
    EXPECT_FALSE(QFile::exists(data + "/qx_zaloha.dat"));
    EXPECT_TRUE(ended.log.contains(QString::fromUtf8("<T>  nebyla nalezena uložená fronta\r\n"))) << ended.log.toStdString();
    EXPECT_FALSE(ended.log.contains(QString::fromUtf8("spuštěno nahrazování")));
    EXPECT_TRUE(ended.log.endsWith(QString::fromUtf8("<T>  nahrazování se nespustilo\r\n"
                                                     "<T>  konec programu, návratový kód 1")));
}
