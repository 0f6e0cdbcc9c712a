/*
 * Reads each file for the run, finds its encoding once per content, keeps its backup before the
 * first change, and writes the changed content back. loadFileBytes fills a FileBytes and gives it
 * a new generation number; DetectedEncoding compares that number to decide whether to detect the
 * encoding again. The backup calls set RunState.fileBackedUp and backupRecord.
 * markBackupBeforeWrite reads backupRecord when writeChangedFile runs, after the file's last item.
 * Write failures end up as a status suffix, the fileFailed flag and a log line.
 */
#include "engine/RunContext.h"

#include "core/Printable.h"
#include "encoding/EncodingDetection.h"
#include "engine/Backup.h"
#include "platform/SafeReplace.h"

#include <QFile>

#include <atomic>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::engine {

void RunContext::writeChangedFile() {
    if (!file.changed)
        return;
    // Cleared before the write, so a second call writes nothing, even when this write fails.
    file.changed = false;
    // A preview run: the content goes to the sink, no backup is marked and the disk is left
    // untouched.
    if (state.changeSink) {
        state.changeSink(path, file.bytes);
        return;
    }
    platform::WriteOptions write;
    // The write uses this to check that the path still names the file that was read.
    write.expected = file.identity;
    write.modificationTime = keptTime;
    write.oldFile = oldFile;
    markBackupBeforeWrite(state, path, file.bytes, batch, write);
    platform::WriteFailure failure;
    // Content already in its temporary file is moved into the batch, so it is not written a second
    // time.
    if (batch && writtenAhead && writtenAhead->ready()) {
        if (batch->add(std::move(*writtenAhead), write, batchTag, &failure) != platform::ReplaceBatch::Added::Failed)
            return;
    } else if (batch) {
        if (batch->add(path, file.bytes, write, batchTag, &failure) != platform::ReplaceBatch::Added::Failed)
            return;
    } else if (platform::replaceFileContent(path, file.bytes, write, &failure)) {
        return;
    }
    // writeFailureStatus returns the status without its leading blank, so the blank is added here.
    state.fileStatus += QLatin1Char(' ') + writeFailureStatus(failure.kind, state.czech);
    state.fileFailed = true;
    logSaveFailure(host, path, failure);
}

void markBackupBeforeWrite(RunState& state, const QString& path, const QByteArray& newContent,
                           platform::ReplaceBatch* batch, platform::WriteOptions& write) {
    // The backup index learns that the file is about to change only once its record is safe; a
    // restore puts back only such files.
    CommonBackupFile* backup = state.backupMode == 1 ? state.backupFile : nullptr;
    const int record = state.backupRecord;
    // A negative record means no common-file record was written for this file, for example because
    // the attempt was reset to -1 and then failed.
    if (!backup || record < 0)
        return;
    backup->noteNewContent(path, newContent);
    // In a batch's commit the marks are flushed together, once, before its renames; a file
    // written at once (in place) flushes its own.
    write.beforeCommit = [backup, record, batch] {
        // The second argument is true only outside a batch commit, where this file flushes its own
        // mark. committing() is read when the hook runs, not when the hook is built.
        return backup->markCommitting(record, !(batch && batch->committing()));
    };
}

void RunContext::markNotWritable() {
    state.fileStatus += tr(" CHRÁNĚN PROTI ZÁPISU", " ACCESS DENIED");
    const QString shown = printable(path);
    afterItemLog.append({QStringLiteral("soubor ") + shown + QStringLiteral(" nelze otevřít pro zápis: ") + file.errorText,
                         QStringLiteral("cannot open ") + shown + QStringLiteral(" for writing: ") + file.errorText});
}

QString writeFailureStatus(platform::WriteFailure::Kind kind, bool czech) {
    using Kind = platform::WriteFailure::Kind;
    switch (kind) {
    case Kind::Changed:
        return czech ? QStringLiteral("změněn během nahrazování") : QStringLiteral("changed during replacement");
    case Kind::Failed:
        return czech ? QStringLiteral("CHYBA ZÁPISU, soubor beze změny") : QStringLiteral("WRITE ERROR, file unchanged");
    case Kind::Torn:
        return czech ? QStringLiteral("CHYBA ZÁPISU, původní obsah v deníku")
                     : QStringLiteral("WRITE ERROR, original kept in the journal");
    // None and Denied fall through to the access-denied text below the switch.
    case Kind::None:
    case Kind::Denied:
        break;
    }
    return czech ? QStringLiteral("CHRÁNĚN PROTI ZÁPISU") : QStringLiteral("ACCESS DENIED");
}

void RunContext::showMessage(const QString& cs, const QString& en, Question::Kind kind) {
    Question message;
    message.caption = tr("Chyba", "Error");
    message.text = state.czech ? cs : en;
    message.kind = kind;
    message.buttons = {QStringLiteral("OK")};
    message.standardButtons = Question::OK;
    host.ask(message);
}

void logSaveFailure(ReplaceRunHost& host, const QString& path, const platform::WriteFailure& failure) {
    const QString shown = printable(path);
    if (failure.kind == platform::WriteFailure::Kind::Changed) {
        host.log({QStringLiteral("soubor ") + shown + QStringLiteral(" byl během nahrazování změněn, nic nezapsáno: ") +
                      failure.text,
                  QStringLiteral("file ") + shown + QStringLiteral(" changed during replacement, nothing written: ") +
                      failure.text},
                 true);
        return;
    }
    host.log({QStringLiteral("soubor ") + shown + QStringLiteral(" nelze uložit: ") + failure.text,
              QStringLiteral("cannot save ") + shown + QStringLiteral(": ") + failure.text},
             true);
}

const QString& DetectedEncoding::of(const FileBytes& file) {
    // Several items on the same content detect its encoding only once. Unreadable content gets the
    // NotFound tag.
    if (file.generation != m_generation) {
        m_generation = file.generation;
        m_tag = encoding::runTagOf(file.readable ? encoding::detectEncodingNameOf(file.bytes)
                                                 : encoding::EncodingName::NotFound);
    }
    return m_tag;
}

const QString& DetectedEncoding::ofFile(FileBytes& file, const QString& path) {
    file.bumpGeneration();
    // After this, of() on the unchanged content returns the tag detected from the file until the
    // bytes change.
    m_generation = file.generation;
    m_tag = encoding::runTagOf(encoding::DetectEncodingName(path));
    return m_tag;
}

void FileBytes::bumpGeneration() {
    // One counter is shared by every FileBytes and is safe across threads. It starts at 1, so
    // bumped content never matches the 0 of a fresh DetectedEncoding.
    static std::atomic<quint64> last{0};
    generation = ++last;
}

void loadFileBytes(const QString& path, FileBytes& into, int* keepOpen) {
    if (keepOpen)
        *keepOpen = -1;
    // Every field is reset first, so each early return leaves the file unreadable, not writable
    // and without an identity.
    into.bumpGeneration();
    into.readable = false;
    into.writable = false;
    into.changed = false;
    into.identity.reset();
    into.errorText.clear();
    into.bytes.resize(0);

    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a FIFO in the list cannot hold the run before fstat tells what it is.
    // A regular file refuses such an open only for the moment its lease is held (the run's
    // commit holds one for a few microseconds while it swaps a file): that one is tried again.
    int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A refusal is retried up to 200 times with 1 ms pauses, about 0.2 s in all, before the error
    // is reported.
    for (int attempt = 0; fd < 0 && errno == EWOULDBLOCK && attempt < 200; ++attempt) {
        ::usleep(1000);
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        into.errorText = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat fails, st stays zeroed, so the text is "not a regular file".
        into.errorText = S_ISDIR(st.st_mode) ? QStringLiteral("is a folder") : QStringLiteral("not a regular file");
        ::close(fd);
        return;
    }
    into.identity = platform::FileIdentity{st.st_dev, st.st_ino};
    // A file without any write permission bit is read-only for everyone, root included.
    if ((st.st_mode & 0222) == 0) {
        into.errorText = QStringLiteral("read-only file");
    } else if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0) {
        // AT_EACCESS checks with the effective ids. If the check fails, its reason is kept in
        // errorText but the file is still read.
        into.writable = true;
    } else {
        into.errorText = QString::fromLocal8Bit(std::strerror(errno));
    }
    // Read to the end even if the file grows or shrinks meanwhile.
    qsizetype size = 0;
    // One byte more than the reported size lets the final read return 0 without growing the
    // buffer. For example, a 100-byte file gets room 101, reads 100, then reads 0. A file that
    // grew fills the room and the buffer doubles.
    qsizetype room = static_cast<qsizetype>(st.st_size) + 1;
    into.bytes.resize(room);
    for (;;) {
        if (size == room) {
            room = room * 2;
            into.bytes.resize(room);
        }
        const ssize_t got = ::read(fd, into.bytes.data() + size, static_cast<size_t>(room - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            into.errorText = QString::fromLocal8Bit(std::strerror(errno));
            into.writable = false;
            into.identity.reset();
            // A read error undoes everything: the file is not writable, has no identity and no
            // bytes.
            into.bytes.resize(0);
            ::close(fd);
            return;
        }
        if (got == 0)
            break;
        size += got;
    }
    if (keepOpen)
        *keepOpen = fd;
    else
        ::close(fd);
    // Trims the buffer to the bytes actually read.
    into.bytes.resize(size);
    into.readable = true;
}

Question backupFailureDialog(const QString& backupFileName, bool czech, bool fourChoices) {
    const BackupFailureQuestion q = backupFailureQuestion(backupFileName, fourChoices);
    Question question;
    question.caption = q.caption.pick(!czech);
    question.text = q.text.pick(!czech);
    question.height = q.height;
    for (const LocalText& button : q.buttons)
        question.buttons << button.pick(!czech);
    question.kind = Question::Kind::Confirmation;
    // Four choices give No, Abort, Retry and Ignore; three give Yes, No and Abort.
    question.standardButtons = fourChoices ? (Question::No | Question::Abort | Question::Retry | Question::Ignore)
                                           : (Question::Yes | Question::No | Question::Abort);
    return question;
}

bool RunContext::keepBackup(QByteArrayView content, QString* error) {
    // Mode 2 writes a copy next to the file; the callers never reach here with mode 0.
    if (state.backupMode != 1)
        return writeBackupCopy(path, state.backupVersioned, content, error);
    // Without an open common file (its opening failed and was ignored) nothing is kept.
    if (!state.backupFile || !state.backupFile->isOpen())
        return true;
    if (!state.backupFile->appendRecord(path, content, error))
        return false;
    // markBackupBeforeWrite uses this id later to mark the file as changing.
    state.backupRecord = state.backupFile->lastRecordId();
    return true;
}

bool RunContext::backupQuietly(QByteArrayView content) {
    if (state.backupMode == 0 || state.fileBackedUp)
        return true;
    // Reset, so a failed attempt cannot leave the previous file's record in place.
    state.backupRecord = -1;
    QString error;
    if (!keepBackup(content, &error))
        return false;
    state.fileBackedUp = true;
    return true;
}

bool RunContext::backupBeforeChange(QByteArrayView content, bool fourChoices) {
    if (state.backupMode == 0 || state.fileBackedUp)
        return true;
    // Both flags are set so later calls skip the backup; the run keeps the backup when it takes
    // the file.
    if (state.deferBackup) {
        state.backupDeferred = true;
        state.fileBackedUp = true;
        return true;
    }
    state.backupRecord = -1;
    // Each failure logs the error and asks the question. TryAgain repeats the attempt. Any answer
    // that is neither disable nor abort goes on without a backup but still marks the file as
    // backed up, so it is not asked about again.
    for (;;) {
        QString error;
        if (keepBackup(content, &error))
            break;
        const QString where =
            state.backupMode == 1 ? state.backupFileName : backupCopyName(path, state.backupVersioned);
        const QString shown = printable(path);
        host.log({QStringLiteral("záloha souboru ") + shown + QStringLiteral(" selhala: ") + error,
                  QStringLiteral("backup of ") + shown + QStringLiteral(" failed: ") + error},
                 true);
        const int answer = host.ask(backupFailureDialog(where, state.czech, fourChoices));
        const BackupFailureAnswer choice = backupFailureAnswer(answer, fourChoices);
        if (choice == BackupFailureAnswer::TryAgain)
            continue;
        if (choice == BackupFailureAnswer::DisableBackup) {
            // Backups stay off for the rest of the run, so later files skip them.
            state.backupMode = 0;
            host.log(backupDisabledLogText(), true);
        } else if (choice == BackupFailureAnswer::AbortReplacement) {
            // The run is to end: this file stays as it is rather than change without its backup.
            host.stopCommand();
            state.fileStatus += tr(" NEZMĚNĚN, záloha selhala", " NOT CHANGED, backup failed");
            state.fileFailed = true;
            // fileBackedUp stays false, and the caller must leave the file unchanged.
            return false;
        }
        break;
    }
    state.fileBackedUp = true;
    return true;
}

} // namespace quorvex::engine
