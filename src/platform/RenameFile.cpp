#include "platform/RenameFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::platform {

namespace {

RenameResult failed(int error) {
    if (error == EEXIST || error == ENOTEMPTY) return {RenameResult::TargetExists, QString::fromLocal8Bit(std::strerror(error))};
    return {RenameResult::Failed, QString::fromLocal8Bit(std::strerror(error))};
}

// The old and the new name differ only in letter case and name one file: a case change on a
// file system that ignores case.
bool caseChangeOfSameFile(const QString& from, const QString& to) {
    return from != to && from.compare(to, Qt::CaseInsensitive) == 0 && sameFile(from, to);
}

RenameResult linkAndUnlink(const QByteArray& from, const QByteArray& to) {
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0) return {RenameResult::Done, {}};
        const int error = errno;
        ::unlink(to.constData()); // the file keeps its old name only
        return failed(error);
    }
    const int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EXDEV) return failed(error);
    // No hard links here either (FAT and the like): look, then rename. Only another program
    // creating the target between the two steps could still be overwritten.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) return failed(EEXIST);
    if (::rename(from.constData(), to.constData()) == 0) return {RenameResult::Done, {}};
    return failed(errno);
}

} // namespace

RenameResult renameByLink(const QString& from, const QString& to) {
    return linkAndUnlink(QFile::encodeName(from), QFile::encodeName(to));
}

bool pathExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (::lstat(QFile::encodeName(a).constData(), &sa) != 0 || ::lstat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

RenameResult renameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (caseChangeOfSameFile(from, to)) {
        if (::rename(f.constData(), t.constData()) == 0) return {RenameResult::Done, {}};
        return failed(errno);
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return {RenameResult::Done, {}};
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return failed(error);
#endif
    return linkAndUnlink(f, t);
}

RenameResult renameReplacing(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return {RenameResult::Done, {}};
    return failed(errno);
}

} // namespace quorvex::platform
