#include "core/Base64Text.h"
#include "platform/DataFolder.h"
#include "platform/SafeReplace.h"
#include "platform/WriteFaults.h"
#include "support/TempDir.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

using quorvex::test::TempDir;

namespace {

// A data folder with settings, an earlier history entry and a saved list of two files, as
// another program would prepare it before driving Quorvex.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("files"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("home"));
        data = dir.file("data");
        fileA = dir.write("files/a.txt", "xx abc yy ABC abc\r\n");
        fileB = dir.write("files/b.txt", "nothing here\n");
        dir.write("data/qx.cfg", kConfig);
        dir.write("data/qxs.dat", "\xef\xbb\xbf" + fileA.toUtf8() + "\r\n" + fileB.toUtf8() + "\r\n");
    }

    QProcessEnvironment environment() const { return quorvex::test::programEnvironment(dir.file("home")); }

    void start(QProcess& program, const QStringList& arguments) const {
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(QUORVEX_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    static QByteArray withoutStamps(const QByteArray& log) {
        return quorvex::test::withoutLogStamps(QString::fromUtf8(log)).toUtf8();
    }

    static constexpr const char* kConfig = "# Nastaven\xed pro Quorvex 5.3 64bit\r\n"
                                           "rozlisujvelikost=TRUE\r\n"
                                           "WIDTH=wide\r\n"
                                           "conahradit_old=QQ==,Qg==\r\n"
                                           "my own note\r\n";

    TempDir dir;
    QString data, fileA, fileB;
};

} // namespace

TEST_F(CommandLine, RunsTheSavedListAndEndsAfterTheRun) {
    const QString log = dir.file("run.log");
    QProcess program;
    start(program, {"-cfgpath:" + data + "/", "-loadfiles", "-replace:abc", "-replacewith:", "-runreplace", "-close",
                    "-writelog:" + log});
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end after the run";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    EXPECT_EQ(TempDir::read(fileA), "xx  yy ABC \r\n");
    EXPECT_EQ(TempDir::read(fileB), "nothing here\n");

    // The common backup holds a.txt as it was before the run, after its dated header line.
    const QByteArray backup = TempDir::read(data + "/qx_zaloha.dat");
    const QByteArray header = "Z\xc1LOHOVAC\xcd SOUBOR pro QUORVEX 5.3 64bit, vytvo\xf8" "eno ";
    ASSERT_TRUE(backup.startsWith(header)) << backup.left(80).toStdString();
    const qsizetype headerEnd = backup.indexOf("\r\n");
    ASSERT_GT(headerEnd, header.size());
    EXPECT_EQ(backup.mid(headerEnd + 2),
              "\x05\x04\x03\x02" + fileA.toUtf8().toBase64() + "\r" + "xx abc yy ABC abc\r\n");

    // The pair used goes last in qx.cfg, without a line break; every other line stays.
    quorvex::StyledText find;
    find.append(u"abc", quorvex::Rgb{255, 255, 0});
    const QByteArray entry =
        "conahradit_old=" + (quorvex::richedit2base64(find) + "," + quorvex::richedit2base64({})).toLatin1();
    EXPECT_EQ(TempDir::read(data + "/qx.cfg"), "# Nastaven\xed pro Quorvex 5.3 64bit\r\n"
                                               "rozlisujvelikost=TRUE\r\n"
                                               "WIDTH=wide\r\n"
                                               "my own note\r\n"
                                               "conahradit_old=QQ==,Qg==\r\n" +
                                                   entry);

    // The log file starts with everything logged before it was named.
    const QString expectedLog =
        QString::fromUtf8("Quorvex verze 5.3 64bit\r\n"
                          "****** začátek logu ******\r\n"
                          "<T>  qx.cfg, řádek 3: \"wide\" není celé číslo, nastavení \"width\" přeskočeno\r\n"
                          "<T>  načteno uložené nastavení\r\n"
                          "<T>  nahrávám seznam souborů z ") +
        data + QString::fromUtf8("/qxs.dat...\r\n"
                                 "<T>  seznam souborů načten\r\n"
                                 "<T>  spuštěno nahrazování (2 souborů, jen1:false A/a:true jenUkaz:false bck:true "
                                 "ptejSe:false docx:true doc:false cas:false enc-in:0 enc-out:0)\r\n"
                                 "CO SE MÁ NAHRADIT:abc\r\n"
                                 "ČÍM SE MÁ NAHRADIT:\r\n"
                                 "<T>  ") +
        fileA + QString::fromUtf8(" ...2x\r\n<T>  ") + fileB +
        QString::fromUtf8(" ...0x\r\n"
                          "<T>  prohledáno 2 souborů, nalezeno v 1\r\n"
                          "<T>  hotovo\r\n"
                          "<T>  konec programu, návratový kód 0");
    EXPECT_EQ(QString::fromUtf8(withoutStamps(TempDir::read(log))), expectedLog);
}

// A scheduled job has no display. A run that closes by itself goes ahead offscreen, with the same
// files, log and status as on a desktop; anything that would wait for a person still refuses.
TEST_F(CommandLine, UnattendedRunNeedsNoDisplay) {
    QProcessEnvironment env = environment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    const QString log = dir.file("run.log");
    const QStringList run = {"-cfgpath:" + data, "-loadfiles", "-replace:abc", "-replacewith:", "-runreplace"};

    QProcess waiting;
    waiting.setProcessEnvironment(env);
    waiting.start(QStringLiteral(QUORVEX_PROGRAM), run);
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 2);
    EXPECT_TRUE(waiting.readAllStandardError().contains("no graphical display"));
    EXPECT_EQ(TempDir::read(fileA), "xx abc yy ABC abc\r\n");

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUORVEX_PROGRAM), run + QStringList{"-close", "-writelog:" + log});
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end after the run";
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(TempDir::read(fileA), "xx  yy ABC \r\n");
    const QString written = QString::fromUtf8(withoutStamps(TempDir::read(log)));
    EXPECT_TRUE(written.contains(fileA + QString::fromUtf8(" ...2x\r\n"))) << written.toStdString();
    EXPECT_TRUE(written.endsWith(QString::fromUtf8("<T>  hotovo\r\n<T>  konec programu, návratový kód 0")))
        << written.toStdString();
}

// Without the saved list the run refuses to start (the list is empty). "-close" waits for a run
// that will never come: the program says so and ends with status 1 instead of staying open, and
// every file is untouched.
TEST_F(CommandLine, WithoutFilesTheRunRefusesAndTheProgramEndsWithStatus1) {
    const QString log = dir.file("run.log");
    QProcess program;
    start(program, {"-cfgpath:" + data, "-replace:abc", "-replacewith:", "-runreplace", "-close", "-writelog:" + log});
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program waits for a person";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);

    EXPECT_EQ(TempDir::read(fileA), "xx abc yy ABC abc\r\n");
    EXPECT_EQ(TempDir::read(data + "/qx.cfg"), kConfig);
    EXPECT_FALSE(QFile::exists(data + "/qx_zaloha.dat"));
    const QString text = QString::fromUtf8(withoutStamps(TempDir::read(log)));
    EXPECT_TRUE(text.contains(QString::fromUtf8("<T>  bez obsluhy, zpráva: ")) &&
                text.endsWith(QString::fromUtf8("<T>  nahrazování se nespustilo\r\n"
                                                "<T>  konec programu, návratový kód 1")))
        << text.toStdString();
}

// A copy of the program started from its own folder: "..\\" in "-cfgpath" is taken from there,
// the file a self-update left beside it is removed and logged, "-writelog" without a value writes
// qx_log.txt into the data folder, and a CSV to import that does not exist is logged.
TEST_F(CommandLine, StartedFromItsFolderWithRelativeDataFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("prog"));
    const QString copy = dir.file("prog/quorvex");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEX_PROGRAM), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(QStringLiteral(QUORVEX_PROGRAM))));
    const QString aside = dir.write("prog/quorvex.delete", "old program");

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setWorkingDirectory(dir.file("home")); // "..\\" must not be taken from here
    program.start(copy, {"-CFGPATH:..\\data\\", "-WriteLog", "-importcsv:" + dir.file("none.csv")});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString logFile = data + "/qx_log.txt";
    for (int i = 0; i < 100 && !TempDir::read(logFile).contains("none.csv"); ++i) QThread::msleep(100);
    program.kill();
    program.waitForFinished(10000);

    EXPECT_FALSE(QFile::exists(aside));
    const QString log = QString::fromUtf8(withoutStamps(TempDir::read(logFile)));
    EXPECT_TRUE(log.contains(QString::fromUtf8("<T>  aktualizace dokončena\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QString::fromUtf8("<T>  Pozor, nebyl nalezen soubor CSV pro import ") +
                             dir.file("none.csv")))
        << log.toStdString();
}

namespace {

// Creates a file under a raw byte name (one that does not decode as UTF-8).
bool writeRawName(const QString& folder, const QByteArray& name, const QByteArray& content) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    FILE* f = std::fopen(path.constData(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(content.constData(), 1, content.size(), f) == size_t(content.size());
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Driven by another program ("-close"), every start and run ends by itself, with a status that
// tells success from failure, and the log says what happened. Each case prepares the data
// folder; the find text is "abc" in every run.
TEST_F(CommandLine, UnattendedRunsEndWithTheirStatusAndSayWhy) {
    const QString original = "xx abc yy ABC abc\r\n";
    const QString replaced = "xx  yy ABC \r\n";
    const QString files = dir.file("files");
    const QByteArray bom = "\xef\xbb\xbf";
    auto savedList = [&](const QStringList& lines) {
        dir.write("data/qxs.dat", bom + lines.join("\r\n").toUtf8() + "\r\n");
    };
    auto config = [&](const QByteArray& lines) { dir.write("data/qx.cfg", QByteArray(kConfig) + lines); };
    QList<QByteArray> rawFiles; // Qt cannot remove what it cannot name
    auto removeRawFiles = [&] {
        for (const QByteArray& raw : rawFiles) std::remove(raw.constData());
        rawFiles.clear();
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QStringList arguments; // in place of the usual ones when not empty
        int status;
        QStringList logged; // parts the log must hold, stamps shown as <T>
        QString fileAAfter;
    };
    const Case cases[] = {
        {"a clean run", [] {}, {}, 0, {"<T>  hotovo\r\n<T>  konec programu, návratový kód 0"}, replaced},
        {"a missing path in the saved list",
         [&] { savedList({fileA, files + "/gone.txt"}); },
         {},
         1,
         {"<T>  bez obsluhy, zpráva: Následující soubory nebyly nalezeny: | " + files + "/gone.txt\r\n",
          "<T>  hotovo\r\n<T>  konec programu, návratový kód 1"},
         replaced},
        {"a folder in the saved list",
         [&] { savedList({files, fileA}); },
         {},
         1,
         {"<T>  bez obsluhy, zpráva: Následující soubory nebyly nalezeny: | " + files + "\r\n",
          "<T>  konec programu, návratový kód 1"},
         replaced},
        {"the common backup file cannot be opened",
         [&] {
             config("zalohuj=TRUE\r\n");
             QDir(data).mkpath("qx_zaloha.dat");
         },
         {},
         1,
         {"<T>  bez obsluhy, otázka \"Chyba zálohování\": Nelze vytvořit nebo otevřít zálohovací soubor | " + data +
              "/qx_zaloha.dat -> odpověď \"Přerušit nahrazování\"\r\n",
          "<T>  PŘERUŠENO\r\n<T>  konec programu, návratový kód 1"},
         original},
        {"the backup copy next to a file cannot be written",
         [&] {
             config("zalohuj=TRUE\r\nzalohuj_vedle=TRUE\r\n");
             QDir(files).mkpath("a.txt.bak");
         },
         {},
         1,
         // The run adds the file's count to whatever line is last, so these are not the line's end.
         {"-> odpověď \"Přerušit nahrazování\"\r\n",
          "<T>  bez obsluhy, otázka \"Zastavit nahrazování\": Zastavit nahrazování? -> odpověď \"Zastavit\"",
          "<T>  PŘERUŠENO\r\n<T>  konec programu, návratový kód 1"},
         original},
        {"a file in error (not UTF-8, read as UTF-8)",
         [&] {
             config("kodovani_in=1\r\n");
             savedList({fileA, dir.write("files/c.txt", "abc \xff\r\n")});
         },
         {},
         1,
         {"<T>  hotovo\r\n<T>  konec programu, návratový kód 1"},
         replaced},
        {"ask before change",
         [&] { config("ptejse=TRUE\r\n"); },
         {},
         1,
         {"<T>  " + fileA + " ... (bez obsluhy: před změnou v " + fileA + " se nelze zeptat, nahrazování zastaveno) 0x\r\n",
          "<T>  konec programu, návratový kód 1"},
         original},
        {"a bare \"*\" line: nothing from the working folder",
         [&] {
             dir.write("files/w.txt", "abc\r\n"); // the program runs in this folder
             savedList({"*", fileA});
         },
         {},
         1,
         {"<T>  řádek se \"*\" bez úplné cesty ke složce odmítnut: *\r\n", "<T>  konec programu, návratový kód 1"},
         replaced},
        {"a name that is not UTF-8 under a \"*\" line",
         [&] {
             QDir(files).mkpath("raw");
             writeRawName(files + "/raw", "bad\xff.txt", "abc\r\n");
             rawFiles << QFile::encodeName(files + "/raw/") + "bad\xff.txt";
             savedList({files + "/raw/*.txt", fileA});
         },
         {},
         1,
         {"<T>  NEPLATNÝ NÁZEV SOUBORU, nelze zpracovat: " + files + "/raw/bad\\xff.txt\r\n",
          "<T>  konec programu, návratový kód 1"},
         replaced},
        {"the queue run with no queue given: an empty queue changes nothing",
         [] {},
         {"-cfgpath:" + data, "-loadfiles", "-runqueue", "-close"},
         0,
         {"každý soubor projde frontou následujících nahrazení", "<T>  konec programu, návratový kód 0"},
         original},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh data folder and files for each case.
        ASSERT_TRUE(QDir(data).removeRecursively() && QDir(dir.file("files")).removeRecursively());
        QFile::remove(dir.file("run.log"));
        SetUp();
        c.prepare();
        const QString log = dir.file("run.log");
        QStringList arguments = c.arguments.isEmpty()
                                    ? QStringList{"-cfgpath:" + data, "-loadfiles", "-replace:abc", "-replacewith:", "-runreplace", "-close"}
                                    : c.arguments;
        arguments << "-writelog:" + log;
        QProcess program;
        program.setWorkingDirectory(files);
        start(program, arguments);
        // A generous limit: it only tells a hang from an end.
        ASSERT_TRUE(program.waitForFinished(30000)) << "the program waits for a person";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        const QString text = QString::fromUtf8(withoutStamps(TempDir::read(log)));
        for (const QString& part : c.logged) EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\nin\n" << text.toStdString();
        EXPECT_EQ(QString::fromUtf8(TempDir::read(fileA)), c.fileAAfter);
        if (QFile::exists(files + "/w.txt")) {
            EXPECT_EQ(TempDir::read(files + "/w.txt"), "abc\r\n");
        }
        removeRawFiles();
    }
}

// A name holding a line break shows it escaped, so that it cannot start a log line of its own.
TEST_F(CommandLine, LineBreakInANameStaysOnItsLogLine) {
    const QString odd = dir.file("da\nta");
    ASSERT_TRUE(QDir().rename(data, odd));
    const QString log = dir.file("run.log");
    QProcess program;
    start(program, {"-cfgpath:" + odd, "-loadfiles", "-replace:abc", "-replacewith:", "-runreplace", "-close", "-writelog:" + log});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString text = QString::fromUtf8(withoutStamps(TempDir::read(log)));
    EXPECT_TRUE(text.contains(QString::fromUtf8("<T>  nahrávám seznam souborů z ") + dir.file("da\\nta") + "/qxs.dat...\r\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("da\nta")) << text.toStdString();
}

// A write in place killed half-way leaves its journal in the data folder; the next start puts
// the file back before anything else and says so in the log.
TEST_F(CommandLine, TheStartRepairsAFileWhoseWriteWasKilledHalfWay) {
    const QString linked = dir.write("files/linked.txt", "the old content of a hard-linked file");
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(dir.file("files/other.txt")).constData()), 0);
    quorvex::platform::setDataFolder(data);
    quorvex::platform::setWriteFaultHook([](quorvex::platform::WriteStep step) {
        return step == quorvex::platform::WriteStep::HalfOverwritten ? quorvex::platform::WriteFault::Crash
                                                                     : quorvex::platform::WriteFault::None;
    });
    const bool written = quorvex::platform::replaceFileContent(linked, "A NEW CONTENT THAT NEVER GOT WRITTEN WHOLE");
    quorvex::platform::setWriteFaultHook({});
    quorvex::platform::setDataFolder({});
    ASSERT_FALSE(written);
    ASSERT_NE(TempDir::read(linked), "the old content of a hard-linked file");

    const QString log = dir.file("run.log");
    QProcess program;
    start(program, {"-cfgpath:" + data, "-runreplace", "-close", "-writelog:" + log});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(TempDir::read(dir.file("files/other.txt")), "the old content of a hard-linked file");
    EXPECT_TRUE(QDir(data).entryList({"qx_journal_*"}, QDir::Files | QDir::Hidden).isEmpty());
    const QString text = QString::fromUtf8(TempDir::read(log));
    EXPECT_TRUE(text.contains("soubor " + QFileInfo(linked).canonicalFilePath() +
                              QString::fromUtf8(" měl přerušený zápis, původní obsah vrácen z deníku")))
        << text.toStdString();
}
