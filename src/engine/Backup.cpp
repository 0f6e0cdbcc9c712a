#include "engine/Backup.h"

#include "changes/BackupGenerations.h"
#include "engine/BackupIndex.h"
#include "encoding/TextEncoding.h"
#include "platform/DataFolder.h"
#include "platform/SafeReplace.h"
#include "settings/ConfigFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::engine {

namespace {

// Regional long times carry no zone name, Qt's long time format does ("t"); drop it together
// with the blank in front of it. Quoted literal text stays as it is.
QString withoutTimeZone(const QString& format) {
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

bool exists(const QString& path) {
    const QFileInfo info(path);
    // A dangling link still takes the name.
    return info.exists() || info.isSymLink();
}

void setError(QString* errorText, const QString& text) {
    if (errorText) *errorText = text;
}

QString systemError(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// The backup holds the content of every changed file, so only its owner may read it.
constexpr mode_t kPrivateMode = 0600;

// Opens (or creates) a file for reading and writing and makes it private, also when it existed.
int openPrivate(const QByteArray& name, QString* errorText) {
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, kPrivateMode);
    if (fd < 0) {
        setError(errorText, systemError("open", errno));
        return -1;
    }
    if (::fchmod(fd, kPrivateMode) != 0) {
        setError(errorText, systemError("chmod", errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString backupFilePath() {
    return platform::dataFile(QString::fromLatin1(kBackupFileName));
}

QByteArray backupHeaderLine(const QDateTime& now, const QLocale& locale) {
    const QString text =
        QStringLiteral("ZÁLOHOVACÍ SOUBOR pro QUORVEX 5.3 64bit, vytvořeno ") +
        locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
        locale.toString(now.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat))) +
        QStringLiteral("\r\n");
    return encoding::TextEncoding::ansi().encode(text);
}

QByteArray backupRecordStart(const QString& path) {
    QByteArray bytes(kBackupSignature, 4);
    bytes += path.toUtf8().toBase64();
    bytes += '\r';
    return bytes;
}

QString backupCopyName(const QString& path, bool versioned) {
    const QString plain = path + QStringLiteral(".bak");
    if (!versioned || !exists(plain)) return plain;
    for (int n = 1;; ++n) {
        const QString candidate = plain + QString::number(n);
        if (!exists(candidate)) return candidate;
    }
}

// ---------------------------------------------------------------------------------------------

CommonBackupFile::~CommonBackupFile() {
    close();
}

bool CommonBackupFile::open(const QString& fileName, QString* errorText) {
    close();
    m_headerWritten = false;
    m_lastId = -1;
    m_committed.clear();
    m_dataUnsynced = false;
    m_earlierKept = false;
    m_fileName = fileName;
    const QByteArray name = QFile::encodeName(fileName);
    const QFileInfo info(fileName);
    if (info.isFile())
        (void)::chmod(name.constData(), kPrivateMode); // also clears the read-only bit
    else if (!info.exists())
        QDir().mkpath(info.absolutePath());
    const int fd = openPrivate(name, errorText);
    if (fd < 0) return false;
    // Read-write so that an existing backup is not emptied here: the run empties it only when it
    // reaches its first text file. Unbuffered, so that a failed write leaves no bytes pending
    // that would stand in the way of cutting the file back.
    if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(errorText, m_file.errorString());
        return false;
    }
    // Two runs (two instances of the program) writing into one backup would interleave records.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        m_file.close();
        setError(errorText, busy ? QStringLiteral("the file is in use by another program")
                                 : QStringLiteral("the file cannot be locked"));
        return false;
    }
    m_index = openPrivate(QFile::encodeName(backupIndexPath(fileName)), errorText);
    struct stat st {};
    if (m_index >= 0 && ::fstat(m_index, &st) != 0) {
        setError(errorText, systemError("stat", errno));
        ::close(m_index);
        m_index = -1;
    }
    if (m_index < 0) {
        m_file.close();
        return false;
    }
    m_indexSize = st.st_size;
    return true;
}

bool CommonBackupFile::isOpen() const {
    return m_file.isOpen();
}

void CommonBackupFile::close() {
    if (m_file.isOpen()) m_file.close(); // closing the handle releases the lock
    if (m_index >= 0) ::close(m_index);
    m_index = -1;
    m_writtenNote.close();
}

void CommonBackupFile::keepEarlierRun() {
    if (m_earlierKept) return;
    m_earlierKept = true;
    if (m_file.size() == 0) return;
    // A failure to keep the earlier backup must not stop the run (it never could before), but
    // the run says so: that undo is gone.
    QString error;
    if (!changes::keepGeneration(m_fileName, changes::generationLimits(settings::configPath()), &error))
        m_earlierKeepError = error.isEmpty() ? QStringLiteral("unknown error") : error;
}

void CommonBackupFile::startRunNotes() {
    QFile runNote(changes::runNotePath(m_fileName));
    if (runNote.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        runNote.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        runNote.write(m_runFindText.toUtf8());
    }
    m_writtenNote.close();
    m_writtenNote.setFileName(changes::writtenNotePath(m_fileName));
    if (m_writtenNote.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_writtenNote.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void CommonBackupFile::noteNewContent(const QString& path, QByteArrayView content) {
    if (!m_writtenNote.isOpen()) return;
    const QString fullPath = QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
    m_writtenNote.write(changes::writtenNoteLine(fullPath, content));
    m_writtenNote.flush();
}

void CommonBackupFile::prepareForTextFile() {
    if (!isOpen()) return;
    if (m_headerWritten) {
        m_file.seek(m_file.size());
    } else {
        keepEarlierRun();
        m_file.resize(0);
        m_file.seek(0);
        cutIndex(0);
    }
}

bool CommonBackupFile::writeIndex(QByteArrayView bytes, QString* errorText) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(m_index, p, size_t(left), off_t(m_indexSize));
        if (written < 0) {
            if (errno == EINTR) continue;
            setError(errorText, systemError("write", errno));
            return false;
        }
        p += written;
        left -= written;
        m_indexSize += written;
    }
    return true;
}

bool CommonBackupFile::cutIndex(qint64 size) {
    m_indexSize = size;
    return ::ftruncate(m_index, off_t(size)) == 0;
}

bool CommonBackupFile::syncData(QString* errorText) {
    if (m_dataUnsynced && ::fdatasync(m_file.handle()) != 0) {
        setError(errorText, systemError("sync", errno));
        return false;
    }
    m_dataUnsynced = false;
    return true;
}

bool CommonBackupFile::appendRecord(const QString& path, QByteArrayView content, QString* errorText) {
    if (!isOpen()) {
        setError(errorText, QStringLiteral("the backup file is not open"));
        return false;
    }
    // Records are found again by their absolute path only.
    const QString fullPath = QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
    BackupIndexEntry entry;
    entry.path = fullPath;
    describeBackedUpFile(fullPath, &entry);

    // Until the run's first record is in, anything in the file belongs to an earlier run.
    const bool first = !m_headerWritten;
    const qint64 start = first ? 0 : m_file.size();
    const qint64 indexStart = first ? 0 : m_indexSize;
    const QByteArray header = first ? backupHeaderLine(QDateTime::currentDateTime()) : QByteArray();
    const QByteArray recordStart = backupRecordStart(fullPath);
    QString error;
    bool ok = true;
    if (first) {
        // The earlier run's records go before the new index header is written, and the header
        // is on disk before the first record: a record cut short is then never read without it.
        keepEarlierRun();
        ok = m_file.resize(0);
        if (!ok) error = m_file.errorString();
        ok = ok && cutIndex(0) && writeIndex(backupIndexHeader(header), &error);
        if (ok && ::fdatasync(m_index) != 0) {
            error = systemError("sync", errno);
            ok = false;
        }
    }
    if (ok) {
        const QByteArray lead = header + recordStart;
        ok = m_file.seek(start) && m_file.write(lead) == lead.size() &&
             (content.isEmpty() || m_file.write(content.data(), content.size()) == content.size());
        if (!ok) error = m_file.errorString();
    }
    if (ok) {
        m_dataUnsynced = true;
        entry.id = m_lastId + 1;
        entry.offset = start + header.size();
        entry.length = recordStart.size() + content.size();
        entry.hash = backupRecordHash(recordStart, content);
        ok = writeIndex(backupIndexEntryLine(entry), &error);
    }
    if (!ok) {
        setError(errorText, error);
        // No half record may stay behind: a restore would write it back as a truncated file.
        m_file.unsetError();
        m_file.resize(start);
        m_file.seek(start);
        cutIndex(indexStart);
        return false;
    }
    if (first) startRunNotes();
    m_headerWritten = true;
    m_lastId = entry.id;
    return true;
}

bool CommonBackupFile::markCommitting(int recordId, bool flush) {
    if (!isOpen() || recordId < 0 || recordId > m_lastId) return false;
    if (m_committed.contains(recordId)) return true;
    // The record must be on disk before the mark that lets a restore write it back.
    if (flush && !syncData(nullptr)) return false;
    const qint64 before = m_indexSize;
    if (!writeIndex(backupIndexCommitLine(recordId), nullptr) || (flush && ::fdatasync(m_index) != 0)) {
        cutIndex(before);
        return false;
    }
    m_committed.insert(recordId);
    return true;
}

bool CommonBackupFile::sync() {
    if (!isOpen()) return false;
    const bool dataSynced = syncData(nullptr);
    return ::fdatasync(m_index) == 0 && dataSynced;
}

// ---------------------------------------------------------------------------------------------

bool writeBackupCopy(const QString& path, bool versioned, QByteArrayView content, QString* errorText) {
    const QString copy = backupCopyName(path, versioned);
    platform::WriteOptions options;
    struct stat original {};
    if (::stat(QFile::encodeName(path).constData(), &original) == 0) {
        // A copy of a set-user-id program must not be one itself.
        const mode_t mode = original.st_mode & 0777;
        options.createMode = mode;
        // An existing copy keeps its permissions when it is replaced: take away what the file
        // does not allow before its content goes in.
        struct stat existing {};
        const QByteArray copyName = QFile::encodeName(copy);
        if (::stat(copyName.constData(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            (existing.st_mode & 07777 & ~mode) != 0 && ::chmod(copyName.constData(), existing.st_mode & mode) != 0) {
            setError(errorText, systemError("chmod", errno));
            return false;
        }
    }
    platform::WriteFailure failure;
    if (platform::replaceFileContent(copy, content, options, &failure)) return true;
    setError(errorText, failure.text);
    return false;
}

BackupFailureQuestion backupFailureQuestion(const QString& backupFileName, bool fourChoices) {
    BackupFailureQuestion q;
    q.caption = {QStringLiteral("Chyba zálohování"), QStringLiteral("Backup Error")};
    q.text = {QStringLiteral("Nelze vytvořit nebo otevřít zálohovací soubor\r\n") + backupFileName,
              QStringLiteral("Cannot create or open backup file\r\n") + backupFileName};
    q.buttons.append({QStringLiteral("Ignorovat"), QStringLiteral("Ignore")});
    if (fourChoices) q.buttons.append({QStringLiteral("Zkusit znovu"), QStringLiteral("Try again")});
    q.buttons.append({QStringLiteral("Vypnout zálohování"), QStringLiteral("Disable Backup")});
    q.buttons.append({QStringLiteral("Přerušit nahrazování"), QStringLiteral("Abort Replacement")});
    q.height = 140;
    q.enterAnswer = fourChoices ? 3 : 1;
    q.escAnswer = fourChoices ? 1 : 2;
    return q;
}

BackupFailureAnswer backupFailureAnswer(int dialogAnswer, bool fourChoices) {
    using A = BackupFailureAnswer;
    if (fourChoices) {
        switch (dialogAnswer) {
        case 1:
            return A::Ignore;
        case 2:
            return A::TryAgain;
        case 3:
            return A::DisableBackup;
        default:
            return A::AbortReplacement;
        }
    }
    switch (dialogAnswer) {
    case 2:
        return A::DisableBackup;
    case 3:
        return A::AbortReplacement;
    default:
        return A::Ignore;
    }
}

LocalText backupDisabledLogText() {
    return {QStringLiteral("zálohování vypnuto"), QStringLiteral("backup disabled")};
}

} // namespace quorvex::engine
