#include "engine/RunContext.h"

#include "engine/Backup.h"
#include "platform/SafeReplace.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::engine {

void RunContext::writeChangedFile() {
    if (!file.changed)
        return;
    file.changed = false;
    QString error;
    const timespec* time = keptTime ? &*keptTime : nullptr;
    if (batch) {
        if (batch->add(path, file.bytes, time, batchTag, &error) != platform::ReplaceBatch::Added::Failed)
            return;
    } else if (platform::replaceFileContent(path, file.bytes, &error)) {
        if (time) {
            const timespec times[2] = {{0, UTIME_OMIT}, *time};
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        }
        return;
    }
    state.fileStatus += tr(" CHRÁNĚN PROTI ZÁPISU", " ACCESS DENIED");
    logSaveFailure(host, path, error);
}

void RunContext::markNotWritable() {
    state.fileStatus += tr(" CHRÁNĚN PROTI ZÁPISU", " ACCESS DENIED");
    host.log({QStringLiteral("soubor ") + path + QStringLiteral(" nelze otevřít pro zápis: ") + file.errorText,
              QStringLiteral("cannot open ") + path + QStringLiteral(" for writing: ") + file.errorText},
             true);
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

void logSaveFailure(ReplaceRunHost& host, const QString& path, const QString& error) {
    host.log({QStringLiteral("soubor ") + path + QStringLiteral(" nelze uložit: ") + error,
              QStringLiteral("cannot save ") + path + QStringLiteral(": ") + error},
             true);
}

void loadFileBytes(const QString& path, FileBytes& into) {
    into.readable = false;
    into.writable = false;
    into.changed = false;
    into.errorText.clear();
    into.bytes.resize(0);

    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        into.writable = true;
    } else {
        into.errorText = QString::fromLocal8Bit(std::strerror(errno));
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        into.errorText = S_ISDIR(st.st_mode) ? QStringLiteral("is a folder") : QStringLiteral("not a regular file");
        into.writable = false;
        ::close(fd);
        return;
    }
    // Read to the end even if the file grows or shrinks meanwhile.
    qsizetype size = 0;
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
            into.bytes.resize(0);
            ::close(fd);
            return;
        }
        if (got == 0)
            break;
        size += got;
    }
    ::close(fd);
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
    question.standardButtons = fourChoices ? (Question::No | Question::Abort | Question::Retry | Question::Ignore)
                                           : (Question::Yes | Question::No | Question::Abort);
    return question;
}

void RunContext::backupBeforeChange(QByteArrayView content, bool fourChoices) {
    if (state.backupMode == 0 || state.fileBackedUp)
        return;
    for (;;) {
        QString error;
        bool ok = true;
        if (state.backupMode == 1) {
            // Without an open common file (its opening failed and was ignored) nothing is kept.
            if (state.backupFile && state.backupFile->isOpen())
                ok = state.backupFile->appendRecord(path, content, &error);
        } else {
            ok = writeBackupCopy(path, state.backupVersioned, content, &error);
        }
        if (ok)
            break;
        const QString where =
            state.backupMode == 1 ? state.backupFileName : backupCopyName(path, state.backupVersioned);
        host.log({QStringLiteral("záloha souboru ") + path + QStringLiteral(" selhala: ") + error,
                  QStringLiteral("backup of ") + path + QStringLiteral(" failed: ") + error},
                 true);
        const int answer = host.ask(backupFailureDialog(where, state.czech, fourChoices));
        const BackupFailureAnswer choice = backupFailureAnswer(answer, fourChoices);
        if (choice == BackupFailureAnswer::TryAgain)
            continue;
        if (choice == BackupFailureAnswer::DisableBackup) {
            state.backupMode = 0;
            host.log(backupDisabledLogText(), true);
        } else if (choice == BackupFailureAnswer::AbortReplacement) {
            host.stopCommand();
        }
        break;
    }
    state.fileBackedUp = true;
}

} // namespace quorvex::engine
