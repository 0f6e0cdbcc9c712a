/*
 * Runs an upload client, lftp or WinSCP (directly or under wine), on a generated script and judges
 * the run from its log. The free functions pick the program and arguments and write the script and
 * log files for the user alone. They also turn the log and the exit facts into a RunOutcome with
 * Czech and English lines. UploadRun ties them together: start writes the files and starts the
 * process, and onProcessFinished gathers the facts. After a short delay it reads the log and calls
 * report, which emits finished. A run is busy from a successful start until report, and a start
 * during a run is refused.
 */
#include "upload/UploadRun.h"

#include "encoding/TextEncoding.h"
#include "settings/ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorvex::upload {

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

const QString kCrLf = QStringLiteral("\r\n");
// lftp's own output is added to its log behind this mark, so it never counts as a transfer.
const QByteArray kOutputMark = "lftp: ";

// Any client other than lftp is named WinSCP.
QString clientName(Client client) { return client == Client::Lftp ? QStringLiteral("lftp") : QStringLiteral("WinSCP"); }

// Decodes statelessly as UTF-8, drops a leading byte order mark and splits on CRLF, CR or LF. The
// empty piece after a final line break is dropped, so "a\r\nb\r\n" gives two lines.
QStringList logLines(const QByteArray& log) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(log);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Each non-blank line of lftp's log counts as one transfer; lines added after the run carry
// kOutputMark and are excluded.
bool isTransferLine(const QByteArray& line) {
    return !line.trimmed().isEmpty() && !line.startsWith(kOutputMark);
}

} // namespace

// ---- which program runs ----

bool isWindowsProgram(const QString& path) {
    return path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".com"), Qt::CaseInsensitive);
}

// For a configured X.exe, the X.com beside it is used when that file exists; any other path comes
// back trimmed.
QString effectiveClientPath(const QString& configured) {
    const QString path = settings::trimBlanks(configured);
    if (path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        const QString console = path.left(path.size() - 4) + QStringLiteral(".com");
        if (QFileInfo(console).isFile()) return console;
    }
    return path;
}

Client clientOf(const QString& configured) {
    // Only a file named exactly lftp counts as lftp: /usr/bin/lftp does, while lftp.exe and LFTP
    // count as WinSCP.
    return QFileInfo(settings::trimBlanks(configured)).fileName() == QLatin1String("lftp") ? Client::Lftp : Client::WinScp;
}

std::optional<ResolvedClient> resolveClient(const QString& configured, const QString& wine) {
    QString path = effectiveClientPath(configured);
    if (path.isEmpty()) return std::nullopt;
    // A bare name is looked up on PATH; a name that is not found becomes empty and resolution
    // fails.
    if (!path.contains(QLatin1Char('/'))) path = QStandardPaths::findExecutable(path);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    ResolvedClient client{path, clientOf(path), false};
    if (isWindowsProgram(path)) {
        // A Windows program resolves only when `wine` is non-empty; clientCommand then starts it
        // through wine.
        if (wine.isEmpty()) return std::nullopt;
        client.wine = true;
    }
    return client;
}

QString winePath(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) return path;
    QString windows = path;
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("Z:") + windows;
}

Command clientCommand(const ResolvedClient& client, const QString& scriptPath, const QString& logPath,
                      const QString& terminal) {
    Command command;
    if (client.client == Client::Lftp) {
        // lftp is given only the script; its output is appended to the log in onProcessFinished.
        command = {client.path, {QStringLiteral("-f"), scriptPath}};
    } else if (client.wine) {
        command = {QStringLiteral("wine"),
                   {client.path, QStringLiteral("/script=") + winePath(scriptPath), QStringLiteral("/log=") + winePath(logPath)}};
    } else {
        command = {client.path, {QStringLiteral("/script=") + scriptPath, QStringLiteral("/log=") + logPath}};
    }
    // With a terminal, the command runs inside it: lftp -f s becomes terminal -e lftp -f s.
    if (!terminal.isEmpty()) {
        command.arguments.prepend(command.program);
        command.arguments.prepend(QStringLiteral("-e"));
        command.program = terminal;
    }
    return command;
}

// ---- files ----

QByteArray scriptFileBytes(const QString& previewText) {
    QString text = previewText;
    // Converting to LF first keeps existing CRLF pairs from turning into CR CR LF; lone CRs stay
    // as they are. The UTF-8 byte order mark is prepended.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), kCrLf);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* errorText) {
    auto fail = [errorText](int error) {
        if (errorText) *errorText = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    // An existing file is removed so that O_EXCL can create a fresh one; a missing file is fine.
    // O_NOFOLLOW refuses a link put at the path in between.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) return fail(errno);
    // Created for the user alone from the first moment: the script names the session.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write is retried. A write of zero bytes is reported as no space left, and
        // the partial file is deleted.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(native.constData());
            return fail(error);
        }
        done += n;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(native.constData());
        return fail(error);
    }
    return true;
}

// ---- the outcome ----

int countTransfers(const QByteArray& log, Client client) {
    int count = 0;
    if (client == Client::Lftp) {
        // Counting stops at kMaxCountedTransfers.
        for (const QByteArray& line : log.split('\n'))
            if (isTransferLine(line) && ++count >= kMaxCountedTransfers) break;
        return count;
    }
    // WinSCP's log is decoded with the ANSI code page; a failed decode gives empty text and a
    // count of 0. Each non-overlapping marker counts once, up to the same cap.
    const QString text = encoding::TextEncoding::ansi().decode(log).value_or(QString());
    const QString needle = QStringLiteral("Transfer done:");
    for (qsizetype at = text.indexOf(needle); at >= 0 && count < kMaxCountedTransfers; at = text.indexOf(needle, at + needle.size()))
        ++count;
    return count;
}

QString logDetails(const QByteArray& log) {
    // Lines are lower-cased before matching, so "Permission Denied" is picked too.
    static const char* const kWords[] = {"eskipfile", "nepodařilo", "no such file", "permission denied", "access denied"};
    const QStringList lines = logLines(log);
    QStringList picked;
    for (const QString& line : lines) {
        const QString lower = line.toLower();
        for (const char* word : kWords)
            if (lower.contains(QString::fromUtf8(word))) {
                picked.append(line);
                break;
            }
    }
    // Without a matching line the last ten lines stand in, or all of them when there are fewer.
    if (picked.isEmpty()) picked = lines.mid(std::max<qsizetype>(0, lines.size() - 10));
    const QString details = picked.join(kCrLf);
    // An empty log gives empty details, and withLog then puts "Full log:" right after the message.
    return details.isEmpty() ? QString() : QStringLiteral("...") + kCrLf + details + kCrLf + kCrLf;
}

RunOutcome evaluateRun(const RunFacts& facts) {
    RunOutcome outcome;
    const QString name = clientName(facts.client);
    const QString details = logDetails(facts.log);
    // Both languages get the same layout: message, picked log lines, then the log path.
    auto withLog = [&](const QString& cs, const QString& en) {
        return LocalText{cs + details + u8("Celý log: ") + facts.logPath, en + details + QStringLiteral("Full log: ") + facts.logPath};
    };
    auto redLine = [&outcome](const LocalText& text) {
        outcome.logLines.append(text);
        outcome.previewLines.append({text, LineColour::Red});
    };

    // Cancellation is checked first, because ending the client with terminate or kill is reported
    // by QProcess as a crash.
    if (facts.cancelled) {
        outcome.kind = RunOutcome::Kind::Cancelled;
        redLine({u8("Upload přerušen, ") + name + u8(" byl ukončen."), QStringLiteral("Upload cancelled, ") + name + QStringLiteral(" was ended.")});
        return outcome;
    }
    // A crash with exit code 0 still fails here, and the message then shows code 0.
    if (facts.exitCode != 0 || facts.crashed) {
        outcome.kind = RunOutcome::Kind::Failed;
        const QString code = QString::number(facts.exitCode);
        redLine(withLog(name + u8(" skončil s chybou. Exit code: ") + code + kCrLf,
                        name + QStringLiteral(" finished with an error. Exit code: ") + code + kCrLf));
        return outcome;
    }
    const int done = countTransfers(facts.log, facts.client);
    const QString count = QString::number(done) + QStringLiteral(" / ") + QString::number(facts.expected);
    // With 3 of 5 files sent in overwrite mode the run ends as Mismatch. In any other mode the red
    // "3 / 5" line is followed by the green success line, and the run counts as completed.
    if (done != facts.expected) {
        redLine(withLog(u8("Upload dokončen, ale počet přenesených souborů nesedí: ") + count + kCrLf,
                        QStringLiteral("Upload completed, but the transferred file count does not match: ") + count + kCrLf));
        // Overwriting without asking must send every file: fewer is a failure, not a success.
        if (facts.mode == UploadMode::Overwrite) {
            outcome.kind = RunOutcome::Kind::Mismatch;
            return outcome;
        }
    }
    outcome.logLines.append({u8("Úspěšně dokončeno ") + count, QStringLiteral("Successfully completed ") + count});
    outcome.previewLines.append({{u8("Upload dokončen. Přeneseno: ") + count, QStringLiteral("Upload completed. Transferred: ") + count},
                                 LineColour::Green});
    outcome.completed = true;
    return outcome;
}

RunOutcome startFailure(const QString& errorText, Client client) {
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::StartFailed;
    const QString name = clientName(client);
    outcome.logLines.append({u8("Nepodařilo se spustit ") + name + QStringLiteral(": ") + errorText, QStringLiteral("Error: ") + errorText});
    outcome.message = LocalText{u8("Nepodařilo se spustit ") + name + QStringLiteral(": ") + errorText,
                                QStringLiteral("Failed to start ") + name + QStringLiteral(": ") + errorText};
    return outcome;
}

LocalText notFoundMessage(const QString& path) {
    return {QStringLiteral("WinSCP nebyl nalezen: ") + path, QStringLiteral("WinSCP nebyl nalezen: ") + path};
}

LocalText creatingScriptLogText(const QString& scriptPath) {
    return {u8("Vytvářím dočasný scriptovací soubor ") + scriptPath, QStringLiteral("Creating temporary script file ") + scriptPath};
}

LocalText needsTerminalMessage() {
    return {u8("Režim \"Zeptat se při přepsání\" potřebuje terminál pro otázky klienta, ale x-terminal-emulator nebyl nalezen."),
            QStringLiteral("The mode \"Ask before overwriting\" needs a terminal for the client's questions, but "
                           "x-terminal-emulator was not found.")};
}

// ---- the run ----

UploadRun::UploadRun(QObject* parent) : QObject(parent) {}

UploadRun::~UploadRun() {
    // Disconnecting first keeps onProcessFinished from running on an object being destroyed while
    // kill and waitForFinished deliver the finished signal.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
        delete m_process;
    }
}

bool UploadRun::start(const RunRequest& request) {
    // A start during a run returns false without emitting finished.
    if (m_busy) return false;
    m_request = request;
    m_cancelled = false;
    QString error;
    // Removing the old log means the log read at the end comes from this run only.
    QFile::remove(request.logPath);
    // Both files get mode 0600, and the log starts empty. On failure, finished is emitted before
    // start returns false, so slots must be connected before calling start.
    if (!writePrivateFile(request.scriptPath, scriptFileBytes(request.scriptText), &error) ||
        !writePrivateFile(request.logPath, QByteArray(), &error)) {
        QFile::remove(request.scriptPath);
        Q_EMIT finished(startFailure(error, request.client.client));
        return false;
    }
    m_busy = true;
    const Command command = clientCommand(request.client, request.scriptPath, request.logPath, request.terminal);
    m_process = new QProcess(this);
    m_process->setProgram(command.program);
    m_process->setArguments(command.arguments);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // WinSCP's console output is discarded, while lftp's stays buffered for onProcessFinished.
    // With input from the null device, a read by the process gets end of file instead of waiting.
    if (request.client.client != Client::Lftp) m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, &UploadRun::onProcessFinished);
    m_process->start();
    // waitForStarted(-1) blocks until the program has started or failed to. On failure, everything
    // start created is removed and busy is cleared before finished is emitted.
    if (!m_process->waitForStarted(-1)) {
        error = m_process->errorString();
        delete m_process;
        m_process = nullptr;
        QFile::remove(request.scriptPath);
        m_busy = false;
        Q_EMIT finished(startFailure(error, request.client.client));
        return false;
    }
    return true;
}

void UploadRun::cancel() {
    if (!m_process) return;
    m_cancelled = true;
    // On Unix, terminate sends SIGTERM. The kill timer uses the process as its context object, so
    // it is dropped if the process is deleted first.
    m_process->terminate();
    // A client that ignores the polite request is ended for good a moment later.
    QTimer::singleShot(2000, m_process, [process = m_process] { process->kill(); });
}

void UploadRun::onProcessFinished(int exitCode, QProcess::ExitStatus status) {
    // Clearing m_process here makes a later cancel a no-op and keeps the destructor away from a
    // finished process; m_busy stays true until report.
    QProcess* process = std::exchange(m_process, nullptr);
    // Only lftp's output is kept; WinSCP's goes nowhere (its log says it all).
    const QByteArray output = m_request.client.client == Client::Lftp ? process->readAll() : QByteArray();
    process->deleteLater();
    // Each non-blank output line is appended trimmed behind kOutputMark, so "Permission denied"
    // becomes "lftp: Permission denied". countTransfers skips such lines, and logDetails can still
    // pick them.
    if (m_request.client.client == Client::Lftp && !output.isEmpty()) {
        QFile log(m_request.logPath);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            for (const QByteArray& line : output.split('\n'))
                if (!line.trimmed().isEmpty()) log.write(kOutputMark + line.trimmed() + "\n");
        }
    }
    RunFacts facts;
    facts.exitCode = exitCode;
    facts.crashed = status == QProcess::CrashExit;
    facts.cancelled = m_cancelled;
    facts.expected = m_request.expected;
    facts.mode = m_request.mode;
    facts.client = m_request.client.client;
    facts.logPath = m_request.logPath;
    // The client may still be flushing its log.
    QTimer::singleShot(50, this, [this, facts]() mutable {
        // An unreadable log leaves facts.log empty, which counts as zero transfers.
        QFile log(facts.logPath);
        if (log.open(QIODevice::ReadOnly)) facts.log = log.readAll();
        // The script is removed only once the client has ended.
        QFile::remove(m_request.scriptPath);
        report(facts);
    });
}

void UploadRun::report(const RunFacts& facts) {
    // Busy is cleared before emitting, so a slot connected to finished may start the next run.
    m_busy = false;
    Q_EMIT finished(evaluateRun(facts));
}

} // namespace quorvex::upload
