#include "platform/SafeReplace.h"

#include "platform/WriteFaults.h"
#include "platform/WriteJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>
#include <unistd.h>

namespace quorvex::platform {

namespace {

using Kind = WriteFailure::Kind;

// A file-size limit must fail the write that meets it (EFBIG), not kill the program mid-file.
[[maybe_unused]] const bool g_fileSizeSignalIgnored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}();

// Someone opening an old file while we hold its lease (SpareFiles) signals SIGIO, which ends the
// program unless somebody handles it: the lease's state is read instead.
[[maybe_unused]] const bool g_leaseSignalIgnored = [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGIO, SIG_IGN);
    return true;
}();

// Leftover temporaries of ours older than this process belong to a write that was killed.
const time_t g_processStart = std::time(nullptr);


QString reason(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

Kind kindOf(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? Kind::Denied : Kind::Failed;
}

bool fail(WriteFailure* failure, Kind kind, const QString& text) {
    if (failure)
        *failure = {kind, text};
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

class BytesSource : public ContentSource {
public:
    explicit BytesSource(QByteArrayView bytes) : m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    bool read(qint64 offset, qint64 length, char* into, QString*) override {
        std::memcpy(into, m_bytes.data() + offset, static_cast<size_t>(length));
        return true;
    }

private:
    QByteArrayView m_bytes;
};

// `length` bytes of a random-access device from its position at the start.
class DeviceSource : public ContentSource {
public:
    DeviceSource(QIODevice& device, qint64 length) : m_device(device), m_base(device.pos()), m_length(length) {}
    qint64 size() const override { return m_length; }
    bool read(qint64 offset, qint64 length, char* into, QString* errorText) override {
        if (!m_device.seek(m_base + offset) || m_device.read(into, length) != length) {
            *errorText = m_device.errorString().isEmpty() || m_device.atEnd()
                             ? QStringLiteral("the source ends before its announced length")
                             : m_device.errorString();
            return false;
        }
        return true;
    }

private:
    QIODevice& m_device;
    qint64 m_base;
    qint64 m_length;
};

// The file a path stands for (a symbolic link's target) and what it is now.
struct Target {
    QByteArray path;
    struct stat before {};
    bool existed = false;
};

bool resolveTarget(const QString& path, const WriteOptions& options, Target* target, WriteFailure* failure) {
    QString resolved = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // The link stays, its target gets the new content.
        resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            return fail(failure, options.expected ? Kind::Changed : Kind::Failed,
                        QStringLiteral("dangling symbolic link"));
    }
    target->path = QFile::encodeName(resolved);
    target->existed = ::stat(target->path.constData(), &target->before) == 0;
    if (!target->existed && errno != ENOENT)
        return fail(failure, kindOf(errno), reason("stat", errno));
    if (options.expected) {
        if (!target->existed || target->before.st_dev != options.expected->device ||
            target->before.st_ino != options.expected->inode)
            return fail(failure, Kind::Changed, QStringLiteral("the path names another file than the one read"));
    }
    if (target->existed && !S_ISREG(target->before.st_mode))
        return fail(failure, Kind::Failed, QStringLiteral("not a regular file"));
    if (target->existed && (target->before.st_mode & 0222) == 0)
        return fail(failure, Kind::Denied, QStringLiteral("read-only file"));
    return true;
}

bool memberOf(gid_t group) {
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(got, 0), group) != groups.begin() + std::max(got, 0);
}

// A new inode can carry the file's owner and group only where we may give them.
bool canKeepOwnership(const struct stat& st) {
    if (::geteuid() == 0)
        return true;
    return st.st_uid == ::geteuid() && memberOf(st.st_gid);
}

// Removes `name` only while it still names that file: another put in its place stays.
void unlinkIfStill(const QByteArray& name, dev_t device, ino_t inode) {
    struct stat now {};
    if (::lstat(name.constData(), &now) == 0 && now.st_dev == device && now.st_ino == inode)
        ::unlink(name.constData());
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
}

// Removes temporaries a killed write of this same file left behind: ours by name, by owner and
// by age. Each folder is read once per process.
void removeLeftovers(const QByteArray& targetPath) {
    static std::mutex lock;
    static QHash<QByteArray, QHash<QByteArray, QList<QByteArray>>> byFolder; // folder -> name -> leftovers
    const QByteArray folder = folderOf(targetPath);
    const QByteArray name = targetPath.mid(targetPath.lastIndexOf('/') + 1);
    std::lock_guard guard(lock);
    auto found = byFolder.find(folder);
    if (found == byFolder.end()) {
        QHash<QByteArray, QList<QByteArray>> leftovers;
        if (DIR* dir = ::opendir(folder.constData())) {
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray entryName(entry->d_name);
                const qsizetype mark = entryName.lastIndexOf(".qx-");
                if (mark <= 0 || entryName.size() != mark + 4 + 6)
                    continue;
                // ".name.qx-XXXXXX", or "name.qx-XXXXXX" from earlier versions.
                QByteArray base = entryName.left(mark);
                if (base.startsWith('.') && base.size() > 1)
                    leftovers[base.mid(1)].append(entryName);
                leftovers[base].append(entryName);
            }
            ::closedir(dir);
        }
        found = byFolder.insert(folder, leftovers);
    }
    const QList<QByteArray> candidates = found->take(name);
    for (const QByteArray& candidate : candidates) {
        const QByteArray full = folder + '/' + candidate;
        struct stat st {};
        if (::lstat(full.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_mtime < g_processStart)
            ::unlink(full.constData());
    }
}

QByteArray temporaryTemplate(const QByteArray& targetPath) {
    const qsizetype slash = targetPath.lastIndexOf('/');
    return targetPath.left(slash + 1) + '.' + targetPath.mid(slash + 1) + ".qx-XXXXXX";
}

// Copies the extended attributes (ACLs among them) of `from` to the open new file. False when
// one of them cannot be set: the new inode would lose it.
bool copyExtendedAttributes(const QByteArray& from, int to) {
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP;
    QByteArray names(size, '\0');
    size = ::listxattr(from.constData(), names.data(), static_cast<size_t>(size));
    if (size < 0)
        return false;
    names.resize(size);
    for (const QByteArray& attribute : names.split('\0')) {
        if (attribute.isEmpty())
            continue;
        const ssize_t length = ::getxattr(from.constData(), attribute.constData(), nullptr, 0);
        if (length < 0)
            continue; // not ours to read: not ours to lose either
        QByteArray value(length, '\0');
        const ssize_t got = ::getxattr(from.constData(), attribute.constData(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, attribute.constData(), value.constData(), static_cast<size_t>(got), 0) != 0)
            return false;
    }
    return true;
}

enum class Temporary { Written, UseInPlace, Failed };

// The new content in a hidden sibling temporary file with the file's owner, group, extended
// attributes and mode, set in that order: a change of owner clears setuid and setgid, and so does
// writing, so the mode comes last.
Temporary writeTemporary(const Target& target, ContentSource& source, const WriteOptions& options, bool sync,
                         SpareFiles* spares, QByteArray* temporary, WriteFailure* failure) {
    if (target.existed && !canKeepOwnership(target.before))
        return Temporary::UseInPlace;
    removeLeftovers(target.path);
    int fd = -1;
    if (spares) {
        struct stat folder {};
        if (target.existed)
            fd = spares->take(target.path, target.before.st_dev, temporary);
        else if (::stat(folderOf(target.path).constData(), &folder) == 0)
            fd = spares->take(target.path, folder.st_dev, temporary);
    }
    if (fd < 0) {
        *temporary = temporaryTemplate(target.path);
        fd = ::mkostemp(temporary->data(), O_CLOEXEC);
    }
    if (fd < 0) {
        const int error = errno;
        // A folder we may not create files in, but a file we may write: write it in place.
        if (target.existed && (error == EACCES || error == EPERM || error == EROFS) &&
            ::access(target.path.constData(), W_OK) == 0)
            return Temporary::UseInPlace;
        fail(failure, kindOf(error), reason("create", error));
        return Temporary::Failed;
    }
    auto giveUp = [&](Temporary result) {
        ::close(fd);
        ::unlink(temporary->constData());
        return result;
    };
    if (target.existed) {
        const uid_t uid = target.before.st_uid == ::geteuid() ? static_cast<uid_t>(-1) : target.before.st_uid;
        const gid_t gid = target.before.st_gid == ::getegid() ? static_cast<gid_t>(-1) : target.before.st_gid;
        if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && ::fchown(fd, uid, gid) != 0)
            return giveUp(Temporary::UseInPlace);
        if (!copyExtendedAttributes(target.path, fd))
            return giveUp(Temporary::UseInPlace);
    }
    QString writeError;
    if (!writeSourceAt(fd, source, 0, source.size(), &writeError)) {
        fail(failure, Kind::Failed, writeError);
        return giveUp(Temporary::Failed);
    }
    int error = 0;
    const mode_t mode = target.existed ? (target.before.st_mode & 07777)
                                       : options.createMode.value_or(static_cast<mode_t>(0666 & ~currentUmask()));
    bool ok = ::fchmod(fd, mode) == 0;
    if (ok && options.modificationTime) {
        const timespec times[2] = {{0, UTIME_OMIT}, *options.modificationTime};
        ok = ::futimens(fd, times) == 0;
    }
    if (ok && sync)
        ok = ::fdatasync(fd) == 0;
    if (!ok) {
        error = errno;
        fail(failure, kindOf(error), reason("write", error));
        return giveUp(Temporary::Failed);
    }
    if (::close(fd) != 0) {
        error = errno;
        ::unlink(temporary->constData());
        fail(failure, kindOf(error), reason("write", error));
        return Temporary::Failed;
    }
    return Temporary::Written;
}

// The path still names the file that was there when the write began.
bool stillSameFile(const QByteArray& path, const FileIdentity& identity, bool existed) {
    struct stat now {};
    if (::stat(path.constData(), &now) != 0)
        return !existed && errno == ENOENT;
    return existed && now.st_dev == identity.device && now.st_ino == identity.inode;
}

bool writeInPlace(const Target& target, ContentSource& source, const WriteOptions& options, WriteFailure* failure) {
    const int fd = ::open(target.path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(failure, kindOf(errno), reason("open", errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != target.before.st_dev ||
        st.st_ino != target.before.st_ino) {
        ::close(fd);
        return fail(failure, Kind::Changed, QStringLiteral("the path names another file than the one read"));
    }
    QString errorText;
    const timespec* time = options.modificationTime ? &*options.modificationTime : nullptr;
    const InPlaceResult result =
        writeInPlaceJournaled(fd, target.path, target.before, source, time, options.beforeCommit, &errorText);
    ::close(fd);
    switch (result) {
    case InPlaceResult::Written:
        return true;
    case InPlaceResult::Unchanged:
        return fail(failure, Kind::Failed, errorText);
    case InPlaceResult::Torn:
        break;
    }
    return fail(failure, Kind::Torn, errorText);
}

// A test may stop a write dead (as a kill would) or fail it before the rename.
bool temporaryFault(const QByteArray& temporary, WriteFailure* failure) {
    switch (writeFaultAt(WriteStep::TemporaryWritten)) {
    case WriteFault::None:
        return false;
    case WriteFault::Crash:
        return !fail(failure, Kind::Failed, QStringLiteral("stopped"));
    case WriteFault::Fail:
        ::unlink(temporary.constData());
        return !fail(failure, Kind::Failed, reason("write", ENOSPC));
    }
    return false;
}

bool replaceContent(const QString& path, ContentSource& source, const WriteOptions& options, WriteFailure* failure) {
    Target target;
    if (!resolveTarget(path, options, &target, failure))
        return false;
    auto inPlace = [&] {
        if (options.copyOnly)
            return fail(failure, Kind::Failed,
                        QStringLiteral("the file can only be written in place, which this change cannot do"));
        return writeInPlace(target, source, options, failure);
    };
    if (target.existed && target.before.st_nlink > 1)
        return inPlace();
    QByteArray temporary;
    switch (writeTemporary(target, source, options, true, options.spares.get(), &temporary, failure)) {
    case Temporary::UseInPlace:
        return inPlace();
    case Temporary::Failed:
        return false;
    case Temporary::Written:
        break;
    }
    if (temporaryFault(temporary, failure))
        return false;
    const FileIdentity identity{target.before.st_dev, target.before.st_ino};
    if (!stillSameFile(target.path, identity, target.existed)) {
        ::unlink(temporary.constData());
        return fail(failure, Kind::Changed, QStringLiteral("the file was replaced while it was being written"));
    }
    if (options.beforeCommit && !options.beforeCommit()) {
        ::unlink(temporary.constData());
        return fail(failure, Kind::Failed, QStringLiteral("the backup index cannot be written"));
    }
    if (::rename(temporary.constData(), target.path.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return fail(failure, kindOf(error), reason("rename", error));
    }
    return true;
}

} // namespace

bool replaceFileContent(const QString& path, QByteArrayView content, QString* errorText) {
    WriteFailure failure;
    if (replaceFileContent(path, content, WriteOptions{}, &failure))
        return true;
    if (errorText)
        *errorText = failure.text;
    return false;
}

bool replaceFileContent(const QString& path, QByteArrayView content, const WriteOptions& options,
                        WriteFailure* failure) {
    BytesSource source(content);
    return replaceContent(path, source, options, failure);
}

bool replaceFileFromDevice(const QString& path, QIODevice& source, qint64 length, const WriteOptions& options,
                           WriteFailure* failure) {
    if (source.isSequential())
        return fail(failure, Kind::Failed, QStringLiteral("the source cannot be read at random"));
    DeviceSource device(source, length);
    return replaceContent(path, device, options, failure);
}

ReplaceBatch::~ReplaceBatch() {
    for (const Pending& p : m_pending)
        ::unlink(p.temporary.constData());
}

ReplaceBatch::Added ReplaceBatch::add(const QString& path, QByteArrayView content, const timespec* modificationTime,
                                      int tag, QString* errorText) {
    WriteOptions options;
    if (modificationTime)
        options.modificationTime = *modificationTime;
    WriteFailure failure;
    const Added added = add(path, content, options, tag, &failure);
    if (added == Added::Failed && errorText)
        *errorText = failure.text;
    return added;
}

ReplaceBatch::Added ReplaceBatch::add(const QString& path, QByteArrayView content, const WriteOptions& options,
                                      int tag, WriteFailure* failure) {
    BytesSource source(content);
    Target target;
    if (!resolveTarget(path, options, &target, failure))
        return Added::Failed;
    if (target.existed && target.before.st_nlink > 1)
        return writeInPlace(target, source, options, failure) ? Added::Written : Added::Failed;
    QByteArray temporary;
    switch (writeTemporary(target, source, options, false, m_spares.get(), &temporary, failure)) {
    case Temporary::UseInPlace:
        return writeInPlace(target, source, options, failure) ? Added::Written : Added::Failed;
    case Temporary::Failed:
        return Added::Failed;
    case Temporary::Written:
        break;
    }
    if (temporaryFault(temporary, failure))
        return Added::Failed;
    m_pending.append({path, target.path, temporary, {target.before.st_dev, target.before.st_ino}, target.existed,
                      options.beforeCommit, tag, options.oldFile});
    m_files.insert(QFileInfo(path).canonicalFilePath());
    m_bytes += content.size();
    return Added::Queued;
}

PreparedReplacement::~PreparedReplacement() {
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

PreparedReplacement& PreparedReplacement::operator=(PreparedReplacement&& other) noexcept {
    if (this != &other) {
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
        m_path = std::move(other.m_path);
        m_canonical = std::move(other.m_canonical);
        m_target = std::move(other.m_target);
        m_temporary = std::exchange(other.m_temporary, QByteArray());
        m_identity = other.m_identity;
        m_existed = other.m_existed;
        m_size = other.m_size;
    }
    return *this;
}

bool prepareReplacement(const QString& path, QByteArrayView content, const WriteOptions& options,
                        PreparedReplacement* out) {
    BytesSource source(content);
    Target target;
    WriteFailure failure;
    if (!resolveTarget(path, options, &target, &failure) || (target.existed && target.before.st_nlink > 1))
        return false;
    QByteArray temporary;
    if (writeTemporary(target, source, options, false, options.spares.get(), &temporary, &failure) !=
        Temporary::Written)
        return false;
    PreparedReplacement prepared;
    prepared.m_path = path;
    prepared.m_canonical = QFileInfo(path).canonicalFilePath();
    prepared.m_target = target.path;
    prepared.m_temporary = temporary;
    prepared.m_identity = {target.before.st_dev, target.before.st_ino};
    prepared.m_existed = target.existed;
    prepared.m_size = content.size();
    *out = std::move(prepared);
    return true;
}

ReplaceBatch::Added ReplaceBatch::add(PreparedReplacement&& prepared, const WriteOptions& options, int tag,
                                      WriteFailure* failure) {
    const QByteArray temporary = std::exchange(prepared.m_temporary, QByteArray());
    if (temporaryFault(temporary, failure))
        return Added::Failed;
    m_pending.append({prepared.m_path, prepared.m_target, temporary, prepared.m_identity, prepared.m_existed,
                      options.beforeCommit, tag, options.oldFile});
    m_files.insert(prepared.m_canonical);
    m_bytes += prepared.m_size;
    return Added::Queued;
}

bool ReplaceBatch::holds(const QString& path) const {
    if (m_files.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && m_files.contains(canonical);
}

QList<ReplaceBatch::Failure> ReplaceBatch::commit(const std::function<bool()>& beforeRenames) {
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
    auto drop = [&](const Pending& p, Kind kind, const QString& text) {
        ::unlink(p.temporary.constData());
        failures.append({p.tag, p.path, text, kind});
    };
    QList<const Pending*> ready;
    m_committing = true;
    for (const Pending& p : m_pending) {
        struct stat st {};
        const int error = ::stat(p.temporary.constData(), &st) == 0 ? flushed.value(st.st_dev) : errno;
        if (error != 0)
            drop(p, kindOf(error), reason("write", error));
        else if (!stillSameFile(p.target, p.identity, p.existed))
            drop(p, Kind::Changed, QStringLiteral("the file was replaced while it was being written"));
        else if (p.beforeCommit && !p.beforeCommit())
            drop(p, Kind::Failed, QStringLiteral("the backup index cannot be written"));
        else
            ready.append(&p);
    }
    const bool go = ready.isEmpty() || !beforeRenames || beforeRenames();
    m_committing = false;
    for (const Pending* p : ready) {
        if (!go) {
            drop(*p, Kind::Failed, QStringLiteral("the backup cannot be flushed to disk"));
        } else if (exchangeIntoPlace(*p)) {
            // in place; the old file is a spare now, or gone
        } else if (::rename(p->temporary.constData(), p->target.constData()) != 0) {
            const int error = errno;
            drop(*p, kindOf(error), reason("write", error));
        }
    }
    m_pending.clear();
    m_files.clear();
    m_bytes = 0;
    return failures;
}

SpareFiles::SpareFiles() : m_enabled(qEnvironmentVariable("QUORVEX_REUSE_FILES") != QLatin1String("0")) {}

SpareFiles::~SpareFiles() { clear(); }

int SpareFiles::take(const QByteArray& targetPath, dev_t device, QByteArray* name) {
    for (;;) {
        Spare spare;
        {
            std::lock_guard guard(m_lock);
            for (qsizetype i = m_spares.size() - 1; i >= 0; --i) {
                if (m_spares.at(i).device == device) {
                    spare = m_spares.takeAt(i);
                    break;
                }
            }
        }
        if (spare.name.isEmpty())
            return -1;
        const int fd = reopen(spare, targetPath, name);
        if (fd >= 0)
            return fd;
    }
}

// Opens a spare for writing, empties it and moves it to a temporary name of `targetPath`.
// Emptying it here, on whichever thread writes the next content, spares the run's thread the
// freeing of the old content's blocks.
int SpareFiles::reopen(const Spare& spare, const QByteArray& targetPath, QByteArray* name) {
    const int fd = ::open(spare.name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0 || now.st_dev != spare.device || now.st_ino != spare.inode) {
        // Not ours any more: whatever the name holds now stays.
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // Named after the file it will replace, as a new temporary is, so that a leftover of a
    // killed run goes with that file's next write.
    const QByteArray pattern = temporaryTemplate(targetPath);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    bool moved = false;
    for (int attempt = 0; attempt < 8 && !moved; ++attempt) {
        QByteArray candidate = pattern;
        for (qsizetype i = candidate.size() - 6; i < candidate.size(); ++i)
            candidate[i] = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        moved = ::renameat2(AT_FDCWD, spare.name.constData(), AT_FDCWD, candidate.constData(), RENAME_NOREPLACE) == 0;
        if (moved)
            *name = candidate;
        else if (errno != EEXIST)
            break;
    }
    // It reads as a new file: empty, accessed now (written, it is modified now anyway).
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    if (moved && now.st_nlink == 1 && ::ftruncate(fd, 0) == 0 && ::futimens(fd, times) == 0)
        return fd;
    ::unlink(moved ? name->constData() : spare.name.constData());
    ::close(fd);
    return -1;
}

void SpareFiles::clear() {
    std::lock_guard guard(m_lock);
    for (const Spare& spare : std::as_const(m_spares)) {
        unlinkIfStill(spare.name, spare.device, spare.inode);
    }
    m_spares.clear();
}

int SpareFiles::size() const {
    std::lock_guard guard(m_lock);
    return int(m_spares.size());
}

void SpareFiles::keep(const QByteArray& name, int oldFile) {
    constexpr int kMostSpares = 128;
    struct stat held {};
    unsigned flags = 0;
    // Only what a new temporary would carry: the flags and attributes of the old file must not
    // pass to another one, and the mode closes it to others before the lease goes.
    const bool ok = ::fstat(oldFile, &held) == 0 && held.st_nlink == 1 &&
                    (::ioctl(oldFile, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_FL_USER_VISIBLE) == 0) &&
                    ::flistxattr(oldFile, nullptr, 0) <= 0 && ::fchmod(oldFile, 0600) == 0 &&
                    ::fcntl(oldFile, F_GETLEASE) == F_WRLCK;
    ::fcntl(oldFile, F_SETLEASE, F_UNLCK);
    if (ok) {
        std::lock_guard guard(m_lock);
        if (m_spares.size() < kMostSpares) {
            m_spares.append({name, held.st_dev, held.st_ino});
            return;
        }
    }
    // Not kept: it goes as a rename would have let it go. Only if the name still holds it: a
    // file someone else put in the old one's place stays, under the hidden name.
    unlinkIfStill(name, held.st_dev, held.st_ino);
}

// Puts the temporary in the old file's place by swapping the two (the same atomic step for the
// path as a rename), where the old file can then be kept as a spare. False, with nothing changed,
// where it cannot: the caller renames.
bool ReplaceBatch::exchangeIntoPlace(const Pending& p) {
    if (!p.existed || !m_spares->m_enabled)
        return false;
    // The descriptor the content was read through, or a new one: another of ours would count as
    // somebody else's below.
    const int oldFile = p.oldFile >= 0 ? p.oldFile
                                       : ::open(p.target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (oldFile < 0)
        return false;
    auto done = [&](bool result) {
        if (oldFile != p.oldFile)
            ::close(oldFile);
        return result;
    };
    struct stat held {};
    if (::fstat(oldFile, &held) != 0 || held.st_dev != p.identity.device || held.st_ino != p.identity.inode ||
        held.st_nlink != 1 || held.st_uid != ::geteuid() || held.st_gid != ::getegid())
        return done(false);
    // Whoever else has the old file open would read or write the next file's content through it.
    // The lease is refused while anyone does, and anyone opening it from now on breaks it.
    if (::fcntl(oldFile, F_SETLEASE, F_WRLCK) != 0)
        return done(false);
    if (::renameat2(AT_FDCWD, p.temporary.constData(), AT_FDCWD, p.target.constData(), RENAME_EXCHANGE) != 0) {
        ::fcntl(oldFile, F_SETLEASE, F_UNLCK);
        return done(false);
    }
    m_spares->keep(p.temporary, oldFile);
    return done(true);
}

} // namespace quorvex::platform
