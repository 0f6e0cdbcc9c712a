#include "platform/SafeReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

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

// The process's umask, read without changing it (umask() would race with other threads).
mode_t currentUmask() {
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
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

// Optionally sets the modification time, flushes the written bytes to the disk and closes; the
// first error wins.
bool finishFile(int fd, bool ok, const timespec* modificationTime, bool sync, int* error) {
    if (ok && modificationTime) {
        const timespec times[2] = {{0, UTIME_OMIT}, *modificationTime};
        if (::futimens(fd, times) != 0) {
            *error = errno;
            ok = false;
        }
    }
    if (ok && sync && ::fdatasync(fd) != 0) {
        *error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    return ok;
}

// The file a path stands for (a symbolic link's target) and what it is now.
struct Target {
    QByteArray path;
    struct stat before {};
    bool existed = false;
};

bool resolveTarget(const QString& path, Target* target, QString* errorText) {
    QString resolved = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The link stays, its target gets the new content.
        resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            return fail(errorText, QStringLiteral("dangling symbolic link"));
    }
    target->path = QFile::encodeName(resolved);
    target->existed = ::stat(target->path.constData(), &target->before) == 0;
    if (!target->existed && errno != ENOENT)
        return fail(errorText, reason("stat", errno));
    if (target->existed && !S_ISREG(target->before.st_mode))
        return fail(errorText, QStringLiteral("not a regular file"));
    return true;
}

// Writing in place: only for files that must keep their inode (other hard links) or whose folder
// does not let us create a sibling. The content is complete before the first byte is written.
bool writeInPlace(const Target& target, QByteArrayView content, const timespec* modificationTime, QString* errorText) {
    const int fd = ::open(target.path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errorText, reason("open", errno));
    int error = 0;
    bool ok = writeAll(fd, content, &error);
    if (ok && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
        error = errno;
        ok = false;
    }
    ok = finishFile(fd, ok, modificationTime, true, &error);
    return ok ? true : fail(errorText, reason("write", error));
}

bool mustWriteInPlace(const Target& target) { return target.existed && target.before.st_nlink > 1; }

enum class Temporary { Written, UseInPlace, Failed };

// The new content in a sibling temporary file with the file's mode and owner.
Temporary writeTemporary(const Target& target, QByteArrayView content, const timespec* modificationTime, bool sync,
                         QByteArray* temporary, QString* errorText) {
    *temporary = target.path + ".qx-XXXXXX";
    const int fd = ::mkstemp(temporary->data());
    if (fd < 0) {
        const int error = errno;
        // A folder we may not create files in, but a file we may write: write it in place.
        if (target.existed && (error == EACCES || error == EPERM || error == EROFS) &&
            ::access(target.path.constData(), W_OK) == 0)
            return Temporary::UseInPlace;
        fail(errorText, reason("create", error));
        return Temporary::Failed;
    }
    int error = 0;
    bool ok = true;
    const mode_t mode = target.existed ? (target.before.st_mode & 07777) : static_cast<mode_t>(0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) {
        error = errno;
        ok = false;
    }
    // Keep the owner where we are allowed to; an unprivileged user cannot give files away, and
    // then the file simply belongs to whoever changed it, as with any editor.
    if (ok && target.existed && (target.before.st_uid != ::geteuid() || target.before.st_gid != ::getegid()))
        (void)::fchown(fd, target.before.st_uid, target.before.st_gid);
    if (ok)
        ok = writeAll(fd, content, &error);
    if (!finishFile(fd, ok, modificationTime, sync, &error)) {
        ::unlink(temporary->constData());
        fail(errorText, reason("write", error));
        return Temporary::Failed;
    }
    return Temporary::Written;
}

} // namespace

bool replaceFileContent(const QString& path, QByteArrayView content, QString* errorText) {
    Target target;
    if (!resolveTarget(path, &target, errorText))
        return false;
    if (mustWriteInPlace(target))
        return writeInPlace(target, content, nullptr, errorText);
    QByteArray temporary;
    switch (writeTemporary(target, content, nullptr, true, &temporary, errorText)) {
    case Temporary::UseInPlace:
        return writeInPlace(target, content, nullptr, errorText);
    case Temporary::Failed:
        return false;
    case Temporary::Written:
        break;
    }
    if (::rename(temporary.constData(), target.path.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(errorText, reason("rename", error));
    }
    return true;
}

ReplaceBatch::~ReplaceBatch() {
    for (const Pending& p : m_pending)
        ::unlink(p.temporary.constData());
}

ReplaceBatch::Added ReplaceBatch::add(const QString& path, QByteArrayView content, const timespec* modificationTime,
                                      int tag, QString* errorText) {
    Target target;
    if (!resolveTarget(path, &target, errorText))
        return Added::Failed;
    if (mustWriteInPlace(target))
        return writeInPlace(target, content, modificationTime, errorText) ? Added::Written : Added::Failed;
    QByteArray temporary;
    switch (writeTemporary(target, content, modificationTime, false, &temporary, errorText)) {
    case Temporary::UseInPlace:
        return writeInPlace(target, content, modificationTime, errorText) ? Added::Written : Added::Failed;
    case Temporary::Failed:
        return Added::Failed;
    case Temporary::Written:
        break;
    }
    m_pending.append({path, target.path, temporary, tag});
    m_files.insert(QFileInfo(path).canonicalFilePath());
    m_bytes += content.size();
    return Added::Queued;
}

bool ReplaceBatch::holds(const QString& path) const {
    if (m_files.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && m_files.contains(canonical);
}

QList<ReplaceBatch::Failure> ReplaceBatch::commit() {
    QList<Failure> failures;
    // One flush per file system makes every queued content durable before any rename.
    QHash<dev_t, int> flushed; // device -> 0 or the flush's errno
    for (const Pending& p : m_pending) {
        struct stat st {};
        if (::stat(p.temporary.constData(), &st) != 0 || flushed.contains(st.st_dev))
            continue;
        int result = 0;
        const int fd = ::open(p.temporary.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0)
            result = errno;
        if (fd >= 0)
            ::close(fd);
        flushed.insert(st.st_dev, result);
    }
    for (const Pending& p : m_pending) {
        struct stat st {};
        int error = ::stat(p.temporary.constData(), &st) == 0 ? flushed.value(st.st_dev) : errno;
        if (error == 0 && ::rename(p.temporary.constData(), p.target.constData()) != 0)
            error = errno;
        if (error != 0) {
            ::unlink(p.temporary.constData());
            failures.append({p.tag, p.path, reason("write", error)});
        }
    }
    m_pending.clear();
    m_files.clear();
    m_bytes = 0;
    return failures;
}

} // namespace quorvex::platform
