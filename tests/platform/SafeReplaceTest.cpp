/*
 * Runs replaceFileContent and ReplaceBatch against real files in temporary folders. A single
 * replacement must keep the file's mode and leave no temporary behind. It must write in place
 * where the file has another hard link or sits in a folder it may not write to, must follow a
 * symbolic link to its target, and must refuse in-place work when copyOnly is set. A batch keeps
 * queued content off the disk until commit, reports failures with their tags, and writes nothing
 * if it is dropped uncommitted. After commit it keeps replaced old files as spares for its next
 * add, except where a descriptor, link or extended attribute still reaches them.
 */
#include "platform/SafeReplace.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using quorvex::platform::replaceFileContent;
using quorvex::test::TempDir;

namespace {

// Keeps only the permission and special bits (mask 07777), so the result compares directly with a
// chmod value such as 0640. A failed stat leaves the zeroed struct, so the result is 0.
mode_t modeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Lists hidden files too, so a leftover temporary with a leading dot is counted.
QStringList entries(const TempDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

} // namespace

TEST(SafeReplace, ReplacesContentKeepsModeAndLeavesNoTemporary) {
    TempDir dir;
    // The old content is longer than "new", so a tail left over from it would show in the read
    // below.
    const QString path = dir.write("a.txt", "a much longer old content");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(replaceFileContent(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(modeOf(path), 0640u);
    // Only a.txt remains, so no temporary stayed in the folder.
    EXPECT_EQ(entries(dir), QStringList{"a.txt"});

    // A path that does not exist yet is created, even with empty content.
    ASSERT_TRUE(replaceFileContent(dir.file("fresh.txt"), "", &error));
    EXPECT_TRUE(QFileInfo::exists(dir.file("fresh.txt")));
}

TEST(SafeReplace, HardLinkedFileIsWrittenInPlace) {
    TempDir dir;
    const QString path = dir.write("a.txt", "old content");
    const QString other = dir.file("b.txt");
    // b.txt becomes a second name of the same file. It can only see the new content if the bytes
    // are written into that file, because a copy renamed over a.txt would leave b.txt pointing at
    // the old one.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_TRUE(replaceFileContent(path, "new"));
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(TempDir::read(other), "new") << "the other name must see the change";
}

// Content that is read from the file itself while it is written may only go to a copy: where the
// write would have to go in place, it fails and both names keep the old content.
TEST(SafeReplace, CopyOnlyWriteRefusesWhatWouldGoInPlace) {
    TempDir dir;
    const QString path = dir.write("a.txt", "old content");
    const QString other = dir.file("b.txt");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    quorvex::platform::WriteOptions options;
    options.copyOnly = true;
    quorvex::platform::WriteFailure failure;
    // copyOnly forbids the in-place write that the second link would force, so the call fails,
    // both names keep the old bytes, and no temporary is left.
    EXPECT_FALSE(quorvex::platform::replaceFileContent(path, "new", options, &failure));
    EXPECT_FALSE(failure.text.isEmpty());
    EXPECT_EQ(TempDir::read(path), "old content");
    EXPECT_EQ(TempDir::read(other), "old content");
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "b.txt"}));

    // A file with one name can be replaced through a copy, so copyOnly succeeds here.
    const QString single = dir.write("c.txt", "old");
    EXPECT_TRUE(quorvex::platform::replaceFileContent(single, "new", options, &failure)) << failure.text.toStdString();
    EXPECT_EQ(TempDir::read(single), "new");
}

TEST(SafeReplace, SymbolicLinkKeepsLinkAndChangesTarget) {
    TempDir dir;
    const QString target = dir.write("target.txt", "old");
    const QString link = dir.file("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    // The write goes through the link name. The link must stay a link, and only the target's
    // content changes.
    ASSERT_TRUE(replaceFileContent(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TempDir::read(target), "new");
}

TEST(SafeReplace, FailureLeavesOldContentAndReportsWhy) {
    TempDir dir;
    QString error;
    // The parent folder does not exist, so the call fails and fills in the error text.
    EXPECT_FALSE(replaceFileContent(dir.file("missing/x.txt"), "new", &error));
    EXPECT_FALSE(error.isEmpty());

    const QString folder = dir.file("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(replaceFileContent(folder, "new", &error)) << "a folder is not a file to overwrite";
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(SafeReplace, WritableFileInLockedFolderIsWrittenInPlace) {
    // Root is not held back by folder permission bits, so the locked folder would prove nothing.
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
    // 0555 forbids creating a temporary beside the file while the file itself stays writable, so
    // the replacement has to go in place.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const bool ok = replaceFileContent(path, "new");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The folder was made writable again before the checks, so the temporary folder can be removed
    // even when they fail.
    EXPECT_TRUE(ok);
    EXPECT_EQ(TempDir::read(path), "new");
}

TEST(ReplaceBatch, FilesKeepTheirContentUntilOneCommitReplacesThemAll) {
    TempDir dir;
    const QString a = dir.write("a.txt", "old a");
    const QString b = dir.write("b.txt", "old b");
    // 1000000000 seconds and 5 nanoseconds, passed as b's time; after commit only the seconds part
    // is compared with the modification time.
    const timespec kept{1000000000, 5};
    quorvex::platform::ReplaceBatch batch;
    using Added = quorvex::platform::ReplaceBatch::Added;
    // The last argument is a tag that commit reports with any failure of this file; nullptr asks
    // for no particular time.
    EXPECT_EQ(batch.add(a, "new a", nullptr, 1), Added::Queued);
    EXPECT_EQ(batch.add(b, "new b", &kept, 2), Added::Queued);
    EXPECT_TRUE(batch.holds(a));
    const QString alias = dir.file("alias.txt");
    // QFile::link makes a symbolic link. holds compares the file behind a name, so the alias
    // counts as a.
    ASSERT_TRUE(QFile::link(a, alias));
    EXPECT_TRUE(batch.holds(alias)) << "the same file under another name";
    EXPECT_FALSE(batch.holds(dir.file("other.txt")));
    EXPECT_EQ(batch.size(), 2);
    EXPECT_EQ(TempDir::read(a), "old a");
    // Nothing on disk changed before commit. An empty list means every queued file was replaced.
    EXPECT_TRUE(batch.commit().isEmpty());
    EXPECT_EQ(TempDir::read(a), "new a");
    EXPECT_EQ(TempDir::read(b), "new b");
    EXPECT_EQ(QFileInfo(b).lastModified().toSecsSinceEpoch(), 1000000000);
    // The spares are the replaced old files under hidden names. They have to go before the folder
    // shows only the three names.
    batch.spares()->clear(); // the old files, kept for the batch's next temporaries
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "alias.txt", "b.txt"}));
    // A commit empties the queue, so a is no longer held.
    EXPECT_FALSE(batch.holds(a));
}

TEST(ReplaceBatch, FailuresAreReportedAndUncommittedWorkIsDropped) {
    TempDir dir;
    const QString a = dir.write("a.txt", "old a");
    const QString linked = dir.write("l.txt", "old l");
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(dir.file("l2.txt")).constData()), 0);
    {
        quorvex::platform::ReplaceBatch batch;
        using Added = quorvex::platform::ReplaceBatch::Added;
        // The second hard link rules out a copy, so add writes at once and returns Written rather
        // than queuing.
        EXPECT_EQ(batch.add(linked, "new l", nullptr, 7), Added::Written) << "hard links are written at once";
        EXPECT_EQ(TempDir::read(dir.file("l2.txt")), "new l");
        // A missing parent folder fails at add time; nothing is queued.
        EXPECT_EQ(batch.add(dir.file("missing/x.txt"), "x", nullptr, 8), Added::Failed);

        // The file turns into a folder before the commit: that one fails, nothing is lost.
        EXPECT_EQ(batch.add(a, "new a", nullptr, 9), Added::Queued);
        // a turns into a folder between add and commit, so commit has to fail for tag 9 alone.
        ASSERT_TRUE(QFile::remove(a));
        ASSERT_TRUE(QDir().mkdir(a));
        const auto failures = batch.commit();
        ASSERT_EQ(failures.size(), 1);
        EXPECT_EQ(failures[0].tag, 9);
        EXPECT_EQ(failures[0].path, a);
        EXPECT_FALSE(failures[0].errorText.isEmpty());
        EXPECT_TRUE(QFileInfo(a).isDir());
    }
    {
        const QString b = dir.write("b.txt", "old b");
        // Destroyed without commit: b keeps its old content and the batch's temporary goes with
        // it, as the checks after the block show.
        quorvex::platform::ReplaceBatch abandoned;
        abandoned.add(b, "new b", nullptr, 1);
    }
    EXPECT_EQ(TempDir::read(dir.file("b.txt")), "old b");
    EXPECT_EQ(entries(dir), (QStringList{"b.txt", "l.txt", "l2.txt"})) << "no temporary file left behind";
}

namespace {

// Returns the inode number, which tells whether a spare file object now stands under another name.
// A failed stat gives 0.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

} // namespace

TEST(SpareFiles, ACommittedOldFileTakesTheNextNewContentEmptied) {
    TempDir dir;
    TempDir other; // a spare moves to where it is needed on the same file system
    // a's old content is longer than "new b", so reusing its file without truncating it would
    // leave a tail after the new bytes.
    const QString a = dir.write("a.txt", "the old content of a, longer than what replaces b");
    const QString b = dir.write("b.txt", "old b");
    const QString c = other.write("c.txt", "old c");
    // b gets 0640 so that the reused file can be checked to take b's mode, not a's.
    ASSERT_EQ(::chmod(QFile::encodeName(b).constData(), 0640), 0);
    const ino_t oldA = inodeOf(a);
    const ino_t oldB = inodeOf(b);
    using Added = quorvex::platform::ReplaceBatch::Added;
    {
        quorvex::platform::ReplaceBatch batch;
        ASSERT_EQ(batch.add(a, "new a", nullptr, 1), Added::Queued);
        EXPECT_TRUE(batch.commit().isEmpty());
        EXPECT_EQ(TempDir::read(a), "new a");
        // One spare: a's old file, held after commit.
        EXPECT_EQ(batch.spares()->size(), 1);

        ASSERT_EQ(batch.add(b, "new b", nullptr, 2), Added::Queued);
        // add takes the spare at once and writes b's new content into it, so the count drops back
        // to 0.
        EXPECT_EQ(batch.spares()->size(), 0);
        EXPECT_TRUE(batch.commit().isEmpty());
        EXPECT_EQ(inodeOf(b), oldA) << "a's old file was reused";
        EXPECT_EQ(TempDir::read(b), "new b") << "and emptied first";
        EXPECT_EQ(modeOf(b), 0640u);

        // c lies in the other folder. b's old file, the spare after the last commit, is moved
        // there to carry c's content.
        ASSERT_EQ(batch.add(c, "new c", nullptr, 3), Added::Queued);
        EXPECT_TRUE(batch.commit().isEmpty());
        EXPECT_EQ(TempDir::read(c), "new c");
        EXPECT_EQ(inodeOf(c), oldB) << "b's old file moved over to c's folder";
        // c's old file is the spare now, kept under a hidden name in c's folder until the batch
        // ends.
        EXPECT_EQ(batch.spares()->size(), 1);
        const QStringList left = entries(other);
        ASSERT_EQ(left.size(), 2);
        EXPECT_TRUE(left[0].startsWith(".c.txt.qx-")) << "c's old file waits under a hidden name";
    }
    // Destroying the batch removes its spares from both folders.
    EXPECT_EQ(entries(dir), (QStringList{"a.txt", "b.txt"})) << "spares go with the batch";
    EXPECT_EQ(entries(other), QStringList{"c.txt"});
}

// The old file is kept only where nobody else can reach it and it carries nothing of its own:
// otherwise the next file's content would show through another descriptor or name, or with the
// old file's attributes.
TEST(SpareFiles, AnOldFileOpenElsewhereLinkedOrWithAttributesIsNotReused) {
    struct Case {
        const char* name;
        std::function<bool(const QString& path, const QString& folder)> arrange; // false: not possible here
    };
    // Shared by the first case's lambda and the checks below; -1 means no descriptor is open.
    int reader = -1;
    const std::vector<Case> cases = {
        {"open for reading elsewhere",
         [&](const QString& path, const QString&) {
             reader = ::open(QFile::encodeName(path).constData(), O_RDONLY);
             return reader >= 0;
         }},
        {"a second link made after it was queued",
         [](const QString& path, const QString& folder) {
             return ::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/link").constData()) == 0;
         }},
        {"an extended attribute",
         [](const QString& path, const QString&) {
             return ::setxattr(QFile::encodeName(path).constData(), "user.tag", "x", 1, 0) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString a = dir.write("a.txt", "old a");
        const QString b = dir.write("b.txt", "old b");
        quorvex::platform::ReplaceBatch batch;
        ASSERT_EQ(batch.add(a, "new a", nullptr, 1), quorvex::platform::ReplaceBatch::Added::Queued);
        // arrange runs after add and before commit, so the change hits exactly the old file that
        // commit would otherwise keep as a spare.
        if (!c.arrange(a, dir.path())) {
            std::printf("skipped: %s is not possible here\n", c.name);
            continue;
        }
        EXPECT_TRUE(batch.commit().isEmpty());
        EXPECT_EQ(TempDir::read(a), "new a");
        // In every case the old file is dropped rather than kept, so b's write below needs a fresh
        // temporary.
        EXPECT_EQ(batch.spares()->size(), 0);
        batch.add(b, "new b", nullptr, 2);
        EXPECT_TRUE(batch.commit().isEmpty());
        EXPECT_EQ(TempDir::read(b), "new b");
        if (reader >= 0) {
            char seen[16] = {};
            // seen is zeroed and 16 bytes long, so the five bytes read at offset 0 form a
            // terminated string for the compare.
            EXPECT_EQ(::pread(reader, seen, sizeof seen, 0), 5);
            EXPECT_STREQ(seen, "old a") << "the reader still reads the old file, and only that";
            ::close(std::exchange(reader, -1));
        }
        // The extra name exists only in the link case, and it must still show a's old bytes.
        if (QFileInfo::exists(dir.file("link"))) {
            EXPECT_EQ(TempDir::read(dir.file("link")), "old a");
        }
        batch.spares()->clear(); // b's old file
        // After the spares are cleared, no hidden temporary name remains in the folder.
        EXPECT_FALSE(entries(dir).join(' ').contains(".qx-")) << entries(dir).join(' ').toStdString();
    }
}
