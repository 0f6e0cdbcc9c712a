#include "core/Base64Text.h"
#include "support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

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

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("HOME", dir.file("home"));
        env.insert("XDG_DATA_HOME", dir.file("home"));
        env.remove("QUORVEX_ANSI_CODEPAGE");
        return env;
    }

    void start(QProcess& program, const QStringList& arguments) const {
        program.setProcessEnvironment(environment());
        program.start(QStringLiteral(QUORVEX_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    static QByteArray withoutStamps(QByteArray log) {
        static const QRegularExpression stamp(QStringLiteral("(?m)^\\d\\d/\\d\\d/\\d\\d \\d\\d?:\\d\\d:\\d\\d  "));
        return QString::fromUtf8(log).replace(stamp, QStringLiteral("<T>  ")).toUtf8();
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
                          "<T>  hotovo");
    EXPECT_EQ(QString::fromUtf8(withoutStamps(TempDir::read(log))), expectedLog);
}

// Without the saved list the run refuses to start (the list is empty), so "-close" never gets
// its run and the program stays open with every file untouched.
TEST_F(CommandLine, WithoutFilesTheRunRefusesAndTheProgramStaysOpen) {
    QProcess program;
    start(program, {"-cfgpath:" + data, "-replace:abc", "-replacewith:", "-runreplace", "-close"});
    EXPECT_FALSE(program.waitForFinished(4000)) << "exit code " << program.exitCode();
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(10000);

    EXPECT_EQ(TempDir::read(fileA), "xx abc yy ABC abc\r\n");
    EXPECT_EQ(TempDir::read(data + "/qx.cfg"), kConfig);
    EXPECT_FALSE(QFile::exists(data + "/qx_zaloha.dat"));
}

// A copy of the program started from its own folder: "..\\" in "-cfgpath" is taken from there,
// the file a self-update left beside it is removed and logged, "-writelog" without a value writes
// qx_log.txt into the data folder, and the queue's options say they are not available.
TEST_F(CommandLine, StartedFromItsFolderWithRelativeDataFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("prog"));
    const QString copy = dir.file("prog/quorvex");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEX_PROGRAM), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(QStringLiteral(QUORVEX_PROGRAM))));
    const QString aside = dir.write("prog/quorvex.delete", "old program");

    QProcess program;
    program.setProcessEnvironment(environment());
    program.setWorkingDirectory(dir.file("home")); // "..\\" must not be taken from here
    program.start(copy, {"-CFGPATH:..\\data\\", "-WriteLog", "-runqueue", "-importcsv:" + dir.file("none.csv")});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString logFile = data + "/qx_log.txt";
    for (int i = 0; i < 100 && !TempDir::read(logFile).contains("none.csv"); ++i) QThread::msleep(100);
    program.kill();
    program.waitForFinished(10000);

    EXPECT_FALSE(QFile::exists(aside));
    const QString log = QString::fromUtf8(withoutStamps(TempDir::read(logFile)));
    EXPECT_TRUE(log.contains(QString::fromUtf8("<T>  aktualizace dokončena\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QString::fromUtf8("<T>  volba -runqueue není k dispozici: fronta nahrazování v této verzi chybí\r\n"
                                               "<T>  Pozor, nebyl nalezen soubor CSV pro import ") +
                             dir.file("none.csv")))
        << log.toStdString();
}
