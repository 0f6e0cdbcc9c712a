#include "engine/Backup.h"

#include "encoding/TextEncoding.h"
#include "platform/DataFolder.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/file.h>
#endif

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
    const QFileInfo info(fileName);
    if (info.exists()) {
        const QFileDevice::Permissions perms = QFile::permissions(fileName);
        if (!(perms & QFileDevice::WriteOwner))
            QFile::setPermissions(fileName, perms | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    } else {
        QDir().mkpath(info.absolutePath());
    }
    m_file.setFileName(fileName);
    // Read-write so that an existing backup is not emptied here: the run empties it only when it
    // reaches its first text file. Unbuffered, so that a failed write leaves no bytes pending
    // that would stand in the way of cutting the file back.
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        setError(errorText, m_file.errorString());
        return false;
    }
#ifdef Q_OS_UNIX
    // Two runs (two instances of the program) writing into one backup would interleave records.
    if (::flock(m_file.handle(), LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        m_file.close();
        setError(errorText, busy ? QStringLiteral("the file is in use by another program")
                                 : QStringLiteral("the file cannot be locked"));
        return false;
    }
#endif
    return true;
}

bool CommonBackupFile::isOpen() const {
    return m_file.isOpen();
}

void CommonBackupFile::close() {
    if (m_file.isOpen()) m_file.close(); // closing the handle releases the lock
}

void CommonBackupFile::prepareForTextFile() {
    if (!isOpen()) return;
    if (m_headerWritten) {
        m_file.seek(m_file.size());
    } else {
        m_file.resize(0);
        m_file.seek(0);
    }
}

bool CommonBackupFile::appendRecord(const QString& path, QByteArrayView content, QString* errorText) {
    if (!isOpen()) {
        setError(errorText, QStringLiteral("the backup file is not open"));
        return false;
    }
    // Records are found again by their absolute path only.
    const QString fullPath = QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();

    // Until the run's first record is in, anything in the file belongs to an earlier run.
    const qint64 start = m_headerWritten ? m_file.size() : 0;
    QByteArray lead;
    if (!m_headerWritten) lead = backupHeaderLine(QDateTime::currentDateTime());
    lead += backupRecordStart(fullPath);

    bool ok = (m_headerWritten || m_file.resize(0)) && m_file.seek(start);
    ok = ok && m_file.write(lead) == lead.size();
    ok = ok && (content.isEmpty() || m_file.write(content.data(), content.size()) == content.size());
    if (!ok) {
        setError(errorText, m_file.errorString());
        // No half record may stay behind: a restore would write it back as a truncated file.
        m_file.unsetError();
        m_file.resize(start);
        m_file.seek(start);
        return false;
    }
    m_headerWritten = true;
    return true;
}

// ---------------------------------------------------------------------------------------------

bool writeBackupCopy(const QString& path, bool versioned, QByteArrayView content, QString* errorText) {
    return platform::replaceFileContent(backupCopyName(path, versioned), content, errorText);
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
