#include "platform/SafeReplace.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::platform {

namespace {

QString reason(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

bool fail(QString* errorText, const QString& text) {
    if (errorText)
        *errorText = text;
    return false;
}

bool writeAll(int fd, QByteArrayView content, int* error) {
    const char* p = content.data();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

// Flushes the written bytes to the disk and closes; the first error wins.
bool syncAndClose(int fd, bool ok, int* error) {
    if (ok && ::fdatasync(fd) != 0) {
        *error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}

// Writing in place: only for files that must keep their inode (other hard links) or whose folder
// does not let us create a sibling. The content is complete before the first byte is written.
bool writeInPlace(const QByteArray& target, QByteArrayView content, QString* errorText) {
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errorText, reason("open", errno));
    int error = 0;
    bool ok = writeAll(fd, content, &error);
    if (ok && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
        error = errno;
        ok = false;
    }
    ok = syncAndClose(fd, ok, &error);
    return ok ? true : fail(errorText, reason("write", error));
}

} // namespace

bool replaceFileContent(const QString& path, QByteArrayView content, QString* errorText) {
    // Follow a symbolic link: the link stays, its target gets the new content.
    QString resolved = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            return fail(errorText, QStringLiteral("dangling symbolic link"));
    }
    const QByteArray target = QFile::encodeName(resolved);

    struct stat before {};
    const bool existed = ::stat(target.constData(), &before) == 0;
    if (!existed && errno != ENOENT)
        return fail(errorText, reason("stat", errno));
    if (existed && !S_ISREG(before.st_mode))
        return fail(errorText, QStringLiteral("not a regular file"));
    if (existed && before.st_nlink > 1)
        return writeInPlace(target, content, errorText);

    QByteArray temporary = target + ".qx-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        const int error = errno;
        // A folder we may not create files in, but a file we may write: write it in place.
        if (existed && (error == EACCES || error == EPERM || error == EROFS) && ::access(target.constData(), W_OK) == 0)
            return writeInPlace(target, content, errorText);
        return fail(errorText, reason("create", error));
    }
    int error = 0;
    bool ok = true;
    const mode_t mode = existed ? (before.st_mode & 07777) : static_cast<mode_t>(0666 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }());
    if (::fchmod(fd, mode) != 0) {
        error = errno;
        ok = false;
    }
    // Keep the owner where we are allowed to; an unprivileged user cannot give files away, and
    // then the file simply belongs to whoever changed it, as with any editor.
    if (ok && existed && (before.st_uid != ::geteuid() || before.st_gid != ::getegid()))
        (void)::fchown(fd, before.st_uid, before.st_gid);
    if (ok)
        ok = writeAll(fd, content, &error);
    ok = syncAndClose(fd, ok, &error);
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(errorText, reason("write", error));
    }
    return true;
}

} // namespace quorvex::platform
