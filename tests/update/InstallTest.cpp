/*
 * Tests installing a downloaded update. The name checks come first: the name announced in the
 * header, which names may be written, which belong to the program's own data, whether a file is an
 * ELF executable for this machine, and which paths belong to a system install. Then installUpdate
 * runs against a program in a temporary folder. The Install fixture writes the old program and a
 * notes file into prog/ and creates data/ for downloads, and each test compares the folder with
 * folderState before and after.
 */
#include "UpdateFixtures.h"

#include "update/DownloadName.h"
#include "update/UpdateInstall.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::test;
using Status = update::InstallOutcome::Status;

TEST(DownloadName, AnnouncedNameBetweenTheFirstTwoQuotes) {
    // The name is what lies between the first two double quotes, decoded as UTF-8; later quoted
    // parameters are ignored.
    EXPECT_EQ(update::announcedFileName("attachment; filename=\"quorvex-5.4.zip\""), QStringLiteral("quorvex-5.4.zip"));
    EXPECT_EQ(update::announcedFileName("attachment; filename=\"nov\xc3\xbd.zip\"; x=\"y\""), QString::fromUtf8("nový.zip"));
    // An unquoted or unclosed name, or an empty header, gives no name.
    EXPECT_FALSE(update::announcedFileName("attachment; filename=quorvex.zip"));
    EXPECT_FALSE(update::announcedFileName("attachment; filename=\"quorvex.zip"));
    EXPECT_FALSE(update::announcedFileName(""));
}

TEST(DownloadName, OnlyPlainNamesPass) {
    // Only the exact names "." and ".." are refused for their dots, so "..x.zip" passes. A slash
    // or backslash, a line break or another control character makes a name fail.
    for (const char* good : {"quorvex-5.4.zip", "quorvex", "a b.zip", "..x.zip"})
        EXPECT_TRUE(update::plainFileName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "../x.zip", "a/b.zip", "/etc/passwd", "..\\x.zip", "a\nb.zip", "a\x01.zip"})
        EXPECT_FALSE(update::plainFileName(QString::fromUtf8(bad))) << bad;
    for (const char* own : {"qx.cfg", "QXS.DAT", "qx_zaloha.dat", ".hidden"})
        EXPECT_TRUE(update::programDataFile(QString::fromUtf8(own))) << own;
    EXPECT_FALSE(update::programDataFile(QStringLiteral("quorvex-5.4.zip")));
}

TEST(ExecutableCheck, ElfForThisMachineOnly) {
    // The running program's bytes are the reference; the ELF header keeps the file type at offset
    // 16 and the machine at offset 18.
    const QByteArray running = standin("");
    EXPECT_TRUE(update::executableFor(running, running));
    QByteArray otherMachine = running;
    otherMachine[18] = char(0x28); // ARM
    otherMachine[19] = 0;
    EXPECT_FALSE(update::executableFor(otherMachine, running));
    QByteArray object = running;
    object[16] = 1; // a relocatable object, not a program
    object[17] = 0;
    EXPECT_FALSE(update::executableFor(object, running));
    // A shell script or a zip header is refused as not ELF at all.
    EXPECT_FALSE(update::executableFor("#!/bin/sh\necho hi\n", running));
    EXPECT_FALSE(update::executableFor("PK\x03\x04", running));
}

TEST(ExecutableCheck, SystemInstallsAreLeftToThePackageManager) {
    // Paths under /usr count as system installs, while a program in a temporary folder does not.
    EXPECT_TRUE(update::systemInstall(QStringLiteral("/usr/bin/quorvex")));
    EXPECT_TRUE(update::systemInstall(QStringLiteral("/usr/lib/quorvex/quorvex")));
    TempDir dir;
    EXPECT_FALSE(update::systemInstall(dir.file("quorvex")));
}

class Install : public ::testing::Test {
public:
    void SetUp() override {
        program = writeProgram(dir.file("prog/quorvex"), standin("old"));
        dir.write("prog/notes.txt", "old notes");
        QDir().mkpath(dir.file("data"));
    }
    // Builds the archive under data/, where downloads land, and still returns the path when
    // makeZip fails, so that failure shows up as a failed expectation here.
    QString zip(const QList<ZipEntry>& entries, const QString& name = QStringLiteral("quorvex-5.4.zip")) {
        const QString path = dir.file("data/" + name);
        EXPECT_TRUE(makeZip(path, entries));
        return path;
    }

    TempDir dir;
    QString program;
};

TEST_F(Install, ArchiveReplacesTheProgramAndPutsTheOthersBeside) {
    // The program entry is stored with mode 0644, yet it must come out as 0755, so the installer
    // sets the execute bits itself.
    const QString download = zip({{"README.txt", "new readme"}, {"notes.txt", "new notes"}, {"doc/", ""},
                                  {"doc/help.txt", "help"}, {"quorvex", standin("new"), S_IFREG | 0644}});
    const update::InstallOutcome outcome = update::installUpdate(program, download);
    ASSERT_EQ(outcome.status, Status::Installed) << outcome.detail.toStdString();
    EXPECT_EQ(TempDir::read(program), standin("new"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(program).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // The old program is kept beside the new one as quorvex.delete.
    EXPECT_EQ(TempDir::read(program + ".delete"), standin("old"));
    EXPECT_EQ(TempDir::read(dir.file("prog/notes.txt")), "new notes");
    EXPECT_EQ(TempDir::read(dir.file("prog/doc/help.txt")), "help");
    // The download is removed once it is installed.
    EXPECT_FALSE(QFileInfo::exists(download));
    // Nothing of the staging is left beside the program.
    EXPECT_EQ(folderState(dir.file("prog")).keys(),
              QStringList({"README.txt", "doc", "doc/help.txt", "notes.txt", "quorvex", "quorvex.delete"}));
}

TEST_F(Install, LastProgramEntryWinsAndMayLiveInAFolder) {
    // Both entries are called quorvex; the later one wins even from inside quorvex-5.4/, and its
    // folder is dropped when it is put in place.
    const QString download = zip({{"quorvex", standin("first")}, {"quorvex-5.4/quorvex", standin("second")}});
    ASSERT_EQ(update::installUpdate(program, download).status, Status::Installed);
    EXPECT_EQ(TempDir::read(program), standin("second"));
}

TEST_F(Install, PlainProgramDownload) {
    // A download that is itself an executable, with no archive around it, replaces the program
    // directly.
    const QString download = writeProgram(dir.file("data/quorvex-5.4"), standin("new"));
    ASSERT_EQ(update::installUpdate(program, download).status, Status::Installed);
    EXPECT_EQ(TempDir::read(program), standin("new"));
    EXPECT_FALSE(QFileInfo::exists(download));
}

// Every refusal happens before anything beside the program changes.
TEST_F(Install, RefusedDownloadsChangeNothing) {
    // Each case builds a download, names the status it must give, and must leave prog/ as it found
    // it.
    const struct {
        const char* what;
        std::function<QString(Install&)> make;
        Status status;
    } cases[] = {
        {"traversal", [](Install& t) { return t.zip({{"../evil", "x"}, {"quorvex", standin("new")}}); }, Status::BadArchive},
        {"deep traversal", [](Install& t) { return t.zip({{"quorvex", standin("new")}, {"a/../../evil", "x"}}); }, Status::BadArchive},
        {"absolute", [](Install& t) { return t.zip({{"/tmp/evil", "x"}, {"quorvex", standin("new")}}); }, Status::BadArchive},
        {"symlink", [](Install& t) { return t.zip({{"quorvex", standin("new")}, {"link", "/etc/passwd", S_IFLNK | 0777}}); }, Status::BadArchive},
        {"no program", [](Install& t) { return t.zip({{"other", standin("new")}}); }, Status::BadArchive},
        {"not a zip", [](Install& t) { return t.dir.write("data/quorvex.zip", "PK but not really"); }, Status::BadArchive},
        {"script in zip", [](Install& t) { return t.zip({{"quorvex", "#!/bin/sh\nrm -rf ~\n"}}); }, Status::NotAProgram},
        {"script", [](Install& t) { return t.dir.write("data/quorvex.sh", "#!/bin/sh\n"); }, Status::NotAProgram},
    };
    for (const auto& c : cases) {
        // Taken again for each case; since no case may change anything, every snapshot should
        // equal the state SetUp made.
        const QMap<QString, QByteArray> before = folderState(dir.file("prog"));
        const update::InstallOutcome outcome = update::installUpdate(program, c.make(*this));
        EXPECT_EQ(outcome.status, c.status) << c.what << ": " << outcome.detail.toStdString();
        EXPECT_EQ(folderState(dir.file("prog")), before) << c.what;
        // A traversal entry must reach neither the temporary root nor /tmp.
        EXPECT_FALSE(QFileInfo::exists(dir.file("evil")) || QFileInfo::exists("/tmp/evil")) << c.what;
    }
}

// A step after the program was moved aside fails (a folder stands where a file goes): every
// move is undone and the old program is back in place.
TEST_F(Install, FailureAfterMovingAsideRollsBack) {
    // docs/inside is a folder holding a file, but the archive places a file there. The step fails
    // after notes.txt and the program have already been moved, which exercises the rollback.
    QDir().mkpath(dir.file("prog/docs/inside"));
    dir.write("prog/docs/inside/keep.txt", "keep");
    const QMap<QString, QByteArray> before = folderState(dir.file("prog"));
    const QString download = zip({{"notes.txt", "new notes"}, {"quorvex", standin("new")}, {"docs/inside", "a file"}});
    const update::InstallOutcome outcome = update::installUpdate(program, download);
    EXPECT_EQ(outcome.status, Status::Failed);
    EXPECT_TRUE(outcome.detail.contains("a folder stands where")) << outcome.detail.toStdString();
    EXPECT_EQ(folderState(dir.file("prog")), before);
    // After the rollback no quorvex.delete is left, and the old program is back with its execute
    // bit.
    EXPECT_FALSE(QFileInfo::exists(program + ".delete"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
}
