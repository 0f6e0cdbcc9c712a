#include "platform/SafeReplace.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using quorvex::platform::replaceFileContent;
using quorvex::test::TempDir;

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList entries(const TempDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

} // namespace

TEST(SafeReplace, ReplacesContentKeepsModeAndLeavesNoTemporary) {
    TempDir dir;
    const QString path = dir.write("a.txt", "a much longer old content");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(replaceFileContent(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(entries(dir), QStringList{"a.txt"});

    ASSERT_TRUE(replaceFileContent(dir.file("fresh.txt"), "", &error));
    EXPECT_TRUE(QFileInfo::exists(dir.file("fresh.txt")));
}

TEST(SafeReplace, HardLinkedFileIsWrittenInPlace) {
    TempDir dir;
    const QString path = dir.write("a.txt", "old content");
    const QString other = dir.file("b.txt");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_TRUE(replaceFileContent(path, "new"));
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(TempDir::read(other), "new") << "the other name must see the change";
}

TEST(SafeReplace, SymbolicLinkKeepsLinkAndChangesTarget) {
    TempDir dir;
    const QString target = dir.write("target.txt", "old");
    const QString link = dir.file("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(replaceFileContent(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TempDir::read(target), "new");
}

TEST(SafeReplace, FailureLeavesOldContentAndReportsWhy) {
    TempDir dir;
    QString error;
    EXPECT_FALSE(replaceFileContent(dir.file("missing/x.txt"), "new", &error));
    EXPECT_FALSE(error.isEmpty());

    const QString folder = dir.file("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(replaceFileContent(folder, "new", &error)) << "a folder is not a file to overwrite";
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(SafeReplace, WritableFileInLockedFolderIsWrittenInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    const QString folder = dir.file("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/a.txt";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const bool ok = replaceFileContent(path, "new");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TempDir::read(path), "new");
}
