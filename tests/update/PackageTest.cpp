/*
 * Builds the Debian package from the build folder with cpack and reads its control fields with
 * dpkg-deb. It then unpacks the package with dpkg into a temporary root and checks that the
 * desktop entry and icon are in place. Last, it runs the unpacked program on a small file and
 * checks the replacement in the result. The helper run records a failure without stopping the test
 * whenever a tool times out, crashes or exits nonzero; on success it returns the tool's merged
 * output.
 */
#include "support/TempDir.h"

#include "app/ProgramRun.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quorvex::test;

namespace {

// ms defaults to 300000 (five minutes), so a slow package build still counts as finished.
QByteArray run(const QString& program, const QStringList& arguments, int ms = 300000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // One condition covers a timeout, an abnormal end and a nonzero exit code. ADD_FAILURE records
    // the failure but lets the caller go on.
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAll().constData();
    return p.readAll();
}

} // namespace

// The Debian package built from this build folder, unpacked into a temporary root: the
// program there does a replacement from the command line, and the desktop entry and icon sit
// where desktops look for them.
TEST(DebianPackage, UnpackedProgramRunsAReplacement) {
    TempDir dir;
    run("cpack", {"-G", "DEB", "-B", dir.file("out"), "--config", QStringLiteral(QX_BUILD_DIR "/CPackConfig.cmake")});
    const QStringList debs = QDir(dir.file("out")).entryList({"*.deb"}, QDir::Files);
    // Exactly one .deb is expected in the fresh output folder, so first() below picks it without
    // ambiguity.
    ASSERT_EQ(debs.size(), 1);
    const QString deb = dir.file("out/" + debs.first());

    // dpkg-deb -f prints the named control fields as "Field: value" lines, and the checks below
    // search them as plain text.
    const QString fields = QString::fromUtf8(run("dpkg-deb", {"-f", deb, "Package", "Depends", "Suggests"}));
    EXPECT_TRUE(fields.contains("Package: quorvex")) << fields.toStdString();
    for (const char* needed : {"libqt6widgets6", "libqt6network6", "libzip", "libpcre2-16-0", "qt6-qpa-plugins"})
        EXPECT_TRUE(fields.contains(needed)) << needed << " in " << fields.toStdString();
    EXPECT_TRUE(fields.contains("Suggests: libreoffice, lftp, wine")) << fields.toStdString();

    const QString root = dir.file("root");
    run("dpkg", {"-x", deb, root});
    const QByteArray desktop = TempDir::read(root + "/usr/share/applications/quorvex.desktop");
    // Each key is matched with a newline on both sides, so it must stand at the start of a line;
    // MimeType must be present with an empty value.
    EXPECT_TRUE(desktop.contains("\nExec=quorvex\n") && desktop.contains("\nName[cs]=") && desktop.contains("\nMimeType=\n"))
        << desktop.constData();
    EXPECT_TRUE(QFileInfo::exists(root + "/usr/share/icons/hicolor/scalable/apps/quorvex.svg"));

    QDir().mkpath(dir.file("data"));
    const QString file = dir.write("data/a.txt", "abc and abc\n");
    // Writes a UTF-8 byte order mark, then the path of a.txt ended by CRLF, into the folder that
    // is later passed as -cfgpath.
    dir.write("data/qxs.dat", "\xef\xbb\xbf" + file.toUtf8() + "\r\n");
    QProcess program;
    program.setProcessEnvironment(programEnvironment(dir.file("home")));
    program.start(root + "/usr/bin/quorvex", {"-cfgpath:" + dir.file("data"), "-loadfiles", "-replace:abc", "-replacewith:xyz",
                                             "-runreplace", "-close", "-writelog:" + dir.file("log.txt")});
    ASSERT_TRUE(program.waitForFinished(60000));
    // The log written through -writelog is printed when the exit code is not zero.
    EXPECT_EQ(program.exitCode(), 0) << TempDir::read(dir.file("log.txt")).constData();
    // Both occurrences of abc change, so the replacement covers every match in the file, not only
    // the first.
    EXPECT_EQ(TempDir::read(file), "xyz and xyz\n");
}
