/*
 * Overwrites a file's bytes in place so that a failure or a killed process never loses the old
 * content, and repairs such writes at the next start. Before any byte changes,
 * writeInPlaceJournaled copies the old bytes, their hash and a header with the file's path,
 * device, inode, size, time and the new content's size and hash into a locked journal in the data
 * folder and flushes it. A failure during the write puts the old bytes back from the journal and
 * removes it; when that fails, or the process stops, the journal stays. recoverWriteJournals later
 * finds each such journal and either sees the file whole or writes the old bytes back.
 */
#include "platform/WriteJournal.h"

#include "platform/DataFolder.h"
#include "platform/WriteFaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvex::platform {

namespace {

// Content and hashes move in pieces of 1 MiB, so a 2.5 MiB file takes pieces of 1, 1 and 0.5 MiB
// and memory use stays bounded.
constexpr qint64 kChunk = qint64(1) << 20;
constexpr QCryptographicHash::Algorithm kHash = QCryptographicHash::Sha1;
// The length of a SHA-1 digest; readJournal and recovery use it to find the stored hash right
// after the old bytes.
constexpr qsizetype kHashBytes = 20;
constexpr char kMagic[] = "QXJOURNAL 1\n";

// Joins the step's name and the system's text for `error`, the form every error text of this file
// takes.
QString reason(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// Writes all `n` bytes at `offset` without moving the descriptor's position, looping over short
// writes and retrying on EINTR; on any other error it leaves errno in `error` and returns false,
// possibly with part of the range written.
bool writeAt(int fd, const char* p, qint64 n, qint64 offset, int* error) {
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, p, static_cast<size_t>(n), static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        p += done;
        n -= done;
        offset += done;
    }
    return true;
}

// Reads exactly `n` bytes at `offset`, looping like writeAt, so a caller never gets a short
// buffer.
bool readAt(int fd, char* p, qint64 n, qint64 offset, int* error) {
    while (n > 0) {
        const ssize_t done = ::pread(fd, p, static_cast<size_t>(n), static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (done == 0) {
            *error = EIO; // the file is shorter than it claimed
            return false;
        }
        p += done;
        n -= done;
        offset += done;
    }
    return true;
}

// A test may make a step fail as a full disk would.
bool faultFails(WriteStep step, int* error) {
    if (writeFaultAt(step) != WriteFault::Fail)
        return false;
    *error = ENOSPC;
    return true;
}

} // namespace

// Copies source bytes [from, to) to the same offsets of `fd`, so file positions mirror source
// positions; from 0 to 2.5 MiB it reads and writes at 0, 1 MiB and 2 MiB. It stops at the first
// failed read, whose text the source gives, or failed write.
bool writeSourceAt(int fd, ContentSource& source, qint64 from, qint64 to, QString* errorText) {
    QByteArray chunk;
    for (qint64 at = from; at < to;) {
        const qint64 n = std::min(kChunk, to - at);
        chunk.resize(n);
        if (!source.read(at, n, chunk.data(), errorText))
            return false;
        int error = 0;
        if (!writeAt(fd, chunk.constData(), n, at, &error)) {
            *errorText = reason("write", error);
            return false;
        }
        at += n;
    }
    return true;
}

namespace {

// Hashes the whole new content before any byte of the file changes, so recovery can later
// recognise a file that already holds all of it.
QByteArray hashOfSource(ContentSource& source, bool* ok, QString* errorText) {
    QCryptographicHash hash(kHash);
    QByteArray chunk;
    for (qint64 at = 0; at < source.size();) {
        const qint64 n = std::min(kChunk, source.size() - at);
        chunk.resize(n);
        if (!source.read(at, n, chunk.data(), errorText)) {
            *ok = false;
            return {};
        }
        hash.addData(chunk);
        at += n;
    }
    *ok = true;
    return hash.result();
}

// Size and hash of the first `size` bytes of an open file.
QByteArray hashOfFile(int fd, qint64 offset, qint64 size, int* error) {
    QCryptographicHash hash(kHash);
    QByteArray chunk;
    for (qint64 at = 0; at < size;) {
        const qint64 n = std::min(kChunk, size - at);
        chunk.resize(n);
        if (!readAt(fd, chunk.data(), n, offset + at, error))
            return {};
        hash.addData(chunk);
        at += n;
    }
    return hash.result();
}

// The journal: a text header, the old bytes, and their hash last, so that a journal cut short by
// a crash is known as such (and then the file was never touched).
struct Journal {
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 oldSize = 0;
    qint64 newSize = 0;
    QByteArray newHash;
    // Where the old bytes start in the journal: just past the header's closing blank line.
    qint64 dataOffset = 0;
    // The file's modification time before the write, set again whenever the old bytes are put
    // back.
    struct timespec oldTime {};
};

// One `key value` line per field after the magic line, then an empty line; the path goes in Base64
// so spaces or newlines in a file name cannot break the line-based parsing, which also keeps the
// first pair of newlines at the header's end.
QByteArray journalHeader(const Journal& j) {
    QByteArray h(kMagic);
    h += "path " + j.path.toBase64() + '\n';
    h += "device " + QByteArray::number(quint64(j.device)) + '\n';
    h += "inode " + QByteArray::number(quint64(j.inode)) + '\n';
    h += "mtime " + QByteArray::number(qint64(j.oldTime.tv_sec)) + ' ' + QByteArray::number(qint64(j.oldTime.tv_nsec)) +
         '\n';
    h += "old " + QByteArray::number(j.oldSize) + '\n';
    h += "new " + QByteArray::number(j.newSize) + ' ' + j.newHash.toHex() + '\n';
    h += '\n';
    return h;
}

// Reads a journal's header; false when it is not one of ours or is cut short.
bool readJournal(int fd, Journal* j) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    // Only the first 64 KiB are searched for the header's end; a header that does not end within
    // them is rejected.
    QByteArray head(std::min<qint64>(st.st_size, 64 * 1024), '\0');
    int error = 0;
    if (!readAt(fd, head.data(), head.size(), 0, &error) || !head.startsWith(kMagic))
        return false;
    const qsizetype end = head.indexOf("\n\n");
    if (end < 0)
        return false;
    // For a header whose blank line starts at index 150, the old bytes start at 152.
    j->dataOffset = end + 2;
    bool okPath = false, okDevice = false, okInode = false, okOld = false, okNew = false;
    // Each line splits at its first space into key and value; unknown keys and lines without a
    // space are ignored, and the mtime line is not required, leaving a zero time when missing.
    for (const QByteArray& line : head.left(end).split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            continue;
        const QByteArray key = line.left(blank);
        const QByteArray value = line.mid(blank + 1);
        if (key == "path") {
            j->path = QByteArray::fromBase64(value);
            okPath = !j->path.isEmpty();
        } else if (key == "device") {
            j->device = static_cast<dev_t>(value.toULongLong(&okDevice));
        } else if (key == "inode") {
            j->inode = static_cast<ino_t>(value.toULongLong(&okInode));
        } else if (key == "mtime") {
            const QList<QByteArray> parts = value.split(' ');
            if (parts.size() == 2) {
                j->oldTime.tv_sec = parts[0].toLongLong();
                j->oldTime.tv_nsec = parts[1].toLong();
            }
        } else if (key == "old") {
            j->oldSize = value.toLongLong(&okOld);
        } else if (key == "new") {
            const QList<QByteArray> parts = value.split(' ');
            if (parts.size() == 2) {
                j->newSize = parts[0].toLongLong(&okNew);
                j->newHash = QByteArray::fromHex(parts[1]);
            }
        }
    }
    // Path, device, inode and both sizes must all parse, and a negative old size is refused before
    // it places the hash.
    if (!(okPath && okDevice && okInode && okOld && okNew) || j->oldSize < 0)
        return false;
    // Complete only with every old byte and their hash behind them.
    if (st.st_size != j->dataOffset + j->oldSize + kHashBytes)
        return false;
    // With a 152-byte header and 1000 old bytes the journal must be exactly 1172 bytes, and the
    // hash in its last 20 bytes must match the old bytes, so a journal torn while it was written
    // is never used.
    QByteArray stored(kHashBytes, '\0');
    if (!readAt(fd, stored.data(), kHashBytes, j->dataOffset + j->oldSize, &error))
        return false;
    return hashOfFile(fd, j->dataOffset, j->oldSize, &error) == stored;
}

// Puts the journal's old bytes back over the file, cuts it to the old size and flushes it.
bool putBack(int fd, int journalFd, const Journal& j, QString* errorText) {
    // Old bytes go back to the offsets they came from; the cut to the old size then drops any tail
    // the new content added.
    QByteArray chunk;
    int error = 0;
    for (qint64 at = 0; at < j.oldSize;) {
        const qint64 n = std::min(kChunk, j.oldSize - at);
        chunk.resize(n);
        if (!readAt(journalFd, chunk.data(), n, j.dataOffset + at, &error) ||
            !writeAt(fd, chunk.constData(), n, at, &error)) {
            *errorText = reason("write back", error);
            return false;
        }
        at += n;
    }
    if (::ftruncate(fd, static_cast<off_t>(j.oldSize)) != 0 || ::fdatasync(fd) != 0) {
        *errorText = reason("write back", errno);
        return false;
    }
    // Only the modification time is restored, the access time is left alone, and failing to set it
    // does not fail the put-back.
    const struct timespec times[2] = {{0, UTIME_OMIT}, j.oldTime};
    (void)::futimens(fd, times);
    return true;
}

// Flushes the folder itself so a new journal's name survives a crash along with its content; a
// folder that cannot be opened is skipped without error.
void syncFolder(const QString& folder) {
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

// The journal of one in-place write, open and locked while the write runs, so that the start
// of another instance sharing the data folder leaves it alone.
class OpenJournal {
public:
    // Closes without unlinking, so a journal neither removed nor abandoned stays on disk as
    // abandon() would leave it.
    ~OpenJournal() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Writes the header, the old bytes read from `sourceFd` at offsets 0 to oldSize, and their
    // hash, then flushes the journal and its folder; the file may be touched only after this
    // returns true. On failure the partial journal is removed.
    bool create(const Journal& header, int sourceFd, QString* errorText) {
        if (!ensureDataFolder()) {
            *errorText = QStringLiteral("cannot create the data folder for the write journal");
            return false;
        }
        m_folder = dataFolder();
        m_path = QFile::encodeName(m_folder) + '/' + kJournalPrefix + "XXXXXX";
        // The X's become a unique name, so several writes and instances can keep journals side by
        // side.
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        if (m_fd < 0) {
            *errorText = reason("write journal", errno);
            return false;
        }
        (void)::fchmod(m_fd, 0600); // it holds the file's content
        (void)::flock(m_fd, LOCK_EX);
        m_header = header;
        const QByteArray head = journalHeader(header);
        // readJournal later finds this same offset from the header's closing blank line.
        m_header.dataOffset = head.size();
        int error = 0;
        bool ok = writeAt(m_fd, head.constData(), head.size(), 0, &error);
        QCryptographicHash hash(kHash);
        QByteArray chunk;
        for (qint64 at = 0; ok && at < header.oldSize;) {
            const qint64 n = std::min(kChunk, header.oldSize - at);
            chunk.resize(n);
            ok = readAt(sourceFd, chunk.data(), n, at, &error) &&
                 writeAt(m_fd, chunk.constData(), n, m_header.dataOffset + at, &error);
            hash.addData(chunk);
            at += n;
        }
        if (ok) {
            const QByteArray digest = hash.result();
            ok = writeAt(m_fd, digest.constData(), digest.size(), m_header.dataOffset + header.oldSize, &error);
        }
        // A simulated full disk here removes the unflushed journal, and the file stays untouched.
        if (ok && faultFails(WriteStep::JournalWritten, &error))
            ok = false;
        if (ok && ::fdatasync(m_fd) != 0) {
            error = errno;
            ok = false;
        }
        if (!ok) {
            *errorText = reason("write journal", error);
            remove();
            return false;
        }
        syncFolder(m_folder);
        return true;
    }
    int fd() const { return m_fd; }
    const Journal& header() const { return m_header; }
    // Unlinks while the lock is still held, then closes; a second call does nothing.
    void remove() {
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData());
        ::close(m_fd);
        m_fd = -1;
    }
    // A killed process leaves its journal behind: so does a simulated one.
    void abandon() {
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_folder;
    QByteArray m_path;
    int m_fd = -1;
    Journal m_header;
};

} // namespace

// Unchanged means no byte is left changed (failure before the first change, or old bytes put
// back), Written means success, Torn means the journal stays behind for the next start.
InPlaceResult writeInPlaceJournaled(int fd, const QByteArray& targetPath, const struct stat& before,
                                    ContentSource& source, const struct timespec* modificationTime,
                                    const std::function<bool()>& beforeFirstChange, QString* errorText) {
    // The identity, size and time come from the descriptor rather than the path, so recovery
    // checks it against the same inode that is written here.
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        *errorText = reason("stat", errno);
        return InPlaceResult::Unchanged;
    }
    Journal header;
    header.path = targetPath;
    header.device = now.st_dev;
    header.inode = now.st_ino;
    header.oldSize = now.st_size;
    header.oldTime = now.st_mtim;
    header.newSize = source.size();
    bool ok = false;
    header.newHash = hashOfSource(source, &ok, errorText);
    if (!ok)
        return InPlaceResult::Unchanged;

    OpenJournal journal;
    if (!journal.create(header, fd, errorText))
        return InPlaceResult::Unchanged;
    // A simulated kill right after the journal is durable: the file is untouched and the journal
    // stays, as after a real kill.
    if (writeFaultAt(WriteStep::JournalWritten) == WriteFault::Crash) {
        journal.abandon();
        *errorText = QStringLiteral("stopped");
        return InPlaceResult::Torn;
    }
    // The caller's last check runs once the journal is durable and before any byte changes;
    // refusing removes the journal and leaves the file as it was.
    if (beforeFirstChange && !beforeFirstChange()) {
        journal.remove();
        *errorText = QStringLiteral("the backup index cannot be written");
        return InPlaceResult::Unchanged;
    }

    const qint64 oldSize = header.oldSize;
    const qint64 newSize = header.newSize;
    int error = 0;
    QString failure;
    // The part beyond the old end first: a full disk stops the write before any old byte goes.
    if (newSize > oldSize) {
        if (faultFails(WriteStep::TailWritten, &error) || !writeSourceAt(fd, source, oldSize, newSize, &failure)) {
            if (failure.isEmpty())
                failure = reason("write", error);
            (void)::ftruncate(fd, static_cast<off_t>(oldSize));
            const struct timespec times[2] = {{0, UTIME_OMIT}, header.oldTime};
            (void)::futimens(fd, times);
            journal.remove();
            *errorText = failure;
            return InPlaceResult::Unchanged;
        }
        if (writeFaultAt(WriteStep::TailWritten) == WriteFault::Crash) {
            journal.abandon();
            *errorText = QStringLiteral("stopped");
            return InPlaceResult::Torn;
        }
    }

    // The shared first min(old, new) bytes go in two halves so the test seam can stop or fail with
    // the file half old: old 1000 and new 1500 give 0-500 and 500-1000 after the tail 1000-1500;
    // old 1000 and new 600 give 0-300 and 300-600, then a cut to 600.
    const qint64 common = std::min(oldSize, newSize);
    const qint64 half = common / 2;
    bool written = writeSourceAt(fd, source, 0, half, &failure);
    if (written) {
        const WriteFault fault = writeFaultAt(WriteStep::HalfOverwritten);
        if (fault == WriteFault::Crash) {
            journal.abandon();
            *errorText = QStringLiteral("stopped");
            return InPlaceResult::Torn;
        }
        if (fault == WriteFault::Fail) {
            failure = reason("write", ENOSPC);
            written = false;
        }
    }
    written = written && writeSourceAt(fd, source, half, common, &failure);
    if (written && newSize < oldSize && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) {
        failure = reason("truncate", errno);
        written = false;
    }
    if (written) {
        // Writing clears setuid and setgid; the file keeps the mode it had where we may set it.
        struct stat after {};
        // All mode bits including setuid, setgid and sticky are compared, and the earlier ones are
        // set again only when they differ; a failing fchmod is ignored.
        if (::fstat(fd, &after) == 0 && (after.st_mode & 07777) != (before.st_mode & 07777))
            (void)::fchmod(fd, before.st_mode & 07777);
        // The requested time is set after the last byte so no later write changes it; failing to
        // set it counts as a failed write and puts the old bytes back.
        if (modificationTime) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, *modificationTime};
            if (::futimens(fd, times) != 0) {
                failure = reason("set time", errno);
                written = false;
            }
        }
    }
    // The new bytes must be on disk before the journal goes, or a crash could leave neither a
    // complete file nor a journal to restore from.
    if (written && ::fdatasync(fd) != 0) {
        failure = reason("write", errno);
        written = false;
    }
    // Any failure after the first change restores the old bytes from the journal; only if that
    // fails too is the journal kept, with both failures in the text.
    if (!written) {
        QString putBackError;
        if (putBack(fd, journal.fd(), journal.header(), &putBackError)) {
            journal.remove();
            *errorText = failure;
            return InPlaceResult::Unchanged;
        }
        journal.abandon(); // the next start tries again
        *errorText = failure + QStringLiteral("; ") + putBackError;
        return InPlaceResult::Torn;
    }
    // A simulated kill after a complete write: the journal stays and recovery will find the file
    // holding all of the new content.
    if (writeFaultAt(WriteStep::Overwritten) == WriteFault::Crash) {
        journal.abandon();
        *errorText = QStringLiteral("stopped");
        return InPlaceResult::Torn;
    }
    journal.remove();
    return InPlaceResult::Written;
}

// Skips journals it cannot open or lock, deletes incomplete ones because their write never touched
// a file, and reports one JournalRecovery for each complete journal.
QList<JournalRecovery> recoverWriteJournals(const QString& folder) {
    QList<JournalRecovery> found;
    const QStringList names =
        QDir(folder).entryList({QLatin1String(kJournalPrefix) + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        JournalRecovery r;
        r.journalPath = folder + QLatin1Char('/') + name;
        const QByteArray journalName = QFile::encodeName(r.journalPath);
        const int jfd = ::open(journalName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (jfd < 0)
            continue;
        // A journal still locked belongs to a write going on in another instance.
        if (::flock(jfd, LOCK_EX | LOCK_NB) != 0) {
            ::close(jfd);
            continue;
        }
        Journal j;
        if (!readJournal(jfd, &j)) {
            // Cut short: the crash came before the file was touched.
            ::unlink(journalName.constData());
            ::close(jfd);
            continue;
        }
        r.path = QFile::decodeName(j.path);
        // O_NOFOLLOW refuses a symbolic link at the recorded path, and O_NONBLOCK keeps the open
        // from waiting on something other than a plain file, which the S_ISREG check then rejects.
        const int fd = ::open(j.path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        // The journal is kept, so a later start can try again.
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            r.outcome = JournalRecovery::Outcome::Failed;
            r.errorText = reason("open", errno);
            if (fd >= 0)
                ::close(fd);
            ::close(jfd);
            found.append(r);
            continue;
        }
        // A path that now names another inode, or no regular file, is left alone and its journal
        // kept, since the old bytes belong to a different file.
        if (!S_ISREG(st.st_mode) || st.st_dev != j.device || st.st_ino != j.inode) {
            r.outcome = JournalRecovery::Outcome::OtherFile;
            r.errorText = QStringLiteral("the path names another file now");
            ::close(fd);
            ::close(jfd);
            found.append(r);
            continue;
        }
        int error = 0;
        const qint64 size = st.st_size;
        bool whole = false;
        // The file is whole when it holds exactly the new content (the write finished) or exactly
        // the old (it never began); only a matching size is hashed, so a 1500-byte file with new
        // 1500 and old 1000 is checked against the new hash alone.
        if (size == j.newSize)
            whole = hashOfFile(fd, 0, size, &error) == j.newHash;
        if (!whole && size == j.oldSize) {
            QByteArray stored(kHashBytes, '\0');
            whole = readAt(jfd, stored.data(), kHashBytes, j.dataOffset + j.oldSize, &error) &&
                    hashOfFile(fd, 0, size, &error) == stored;
        }
        if (whole) {
            r.outcome = JournalRecovery::Outcome::Complete;
            ::unlink(journalName.constData());
        } else if (putBack(fd, jfd, j, &r.errorText)) {
            r.outcome = JournalRecovery::Outcome::Restored;
            ::unlink(journalName.constData());
        } else {
            r.outcome = JournalRecovery::Outcome::Failed;
        }
        ::close(fd);
        ::close(jfd);
        found.append(r);
    }
    return found;
}

} // namespace quorvex::platform
