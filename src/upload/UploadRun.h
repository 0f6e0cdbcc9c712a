#pragma once

#include "core/LocalText.h"
#include "upload/UploadScript.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvex::upload {

// ---- which program runs ----

// The configured client made runnable. A path ending in ".exe" (any case) gives way to a
// ".com" of the same name beside it (WinSCP's console variant). A Windows program runs through
// wine; a program named lftp gets an lftp script; anything else is taken for a program that
// reads WinSCP's command line.
struct ResolvedClient {
    QString path;   // the program file itself
    Client client = Client::WinScp;
    bool wine = false;
};
// The path the check is made for (trimmed, the ".com" swap done): the text of the "not found"
// message.
QString effectiveClientPath(const QString& configured);
// Nothing when there is no program file at that path, or it is a Windows program and `wine` is
// empty. A bare name ("lftp") is looked up in PATH.
std::optional<ResolvedClient> resolveClient(const QString& configured, const QString& wine);
// The client the script is built for, from the configured path alone.
Client clientOf(const QString& configured);
bool isWindowsProgram(const QString& path);

// A Linux path as wine's Windows programs see it: the root folder is drive Z:.
QString winePath(const QString& path);

struct Command {
    QString program;
    QStringList arguments;
    bool operator==(const Command&) const = default;
};
// The client with the script and the log, without any shell. `terminal` (when not empty) is the
// terminal emulator the client runs in, so that it can ask its questions.
Command clientCommand(const ResolvedClient& client, const QString& scriptPath, const QString& logPath,
                      const QString& terminal = {});

// ---- files ----

// The script file's bytes: UTF-8 with a byte-order mark, lines ended by CR LF.
QByteArray scriptFileBytes(const QString& previewText);
// Creates `path` anew (an old file is removed first) readable and writable by the user only,
// and writes `bytes`. False with the reason when it fails.
bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* errorText);

// ---- the outcome ----

// "Transfer done:" in WinSCP's log (read in the ANSI code page), or the transfer lines of
// lftp's log; at most 100000 are counted.
int countTransfers(const QByteArray& log, Client client);
inline constexpr int kMaxCountedTransfers = 100000;
// The lines of the log that tell what went wrong, or its last 10 lines; framed by "...\r\n" in
// front and two line breaks after, or empty.
QString logDetails(const QByteArray& log);

enum class LineColour { Normal, Red, Green };
struct PreviewLine {
    LocalText text;
    LineColour colour = LineColour::Normal;
    bool operator==(const PreviewLine&) const = default;
};

struct RunOutcome {
    enum class Kind { Success, Mismatch, Failed, Cancelled, StartFailed };
    Kind kind = Kind::Success;
    QList<LocalText> logLines;        // each a new log line
    QList<PreviewLine> previewLines;  // appended to the preview
    std::optional<LocalText> message; // shown in a message box
    bool completed = false;           // the upload went through: the button goes off
};

struct RunFacts {
    int exitCode = 0;
    bool crashed = false;
    bool cancelled = false;
    QByteArray log;       // the log file, empty when there is none
    int expected = 0;
    UploadMode mode = UploadMode::Overwrite;
    Client client = Client::WinScp;
    QString logPath;
};
// The result lines of a finished client.
RunOutcome evaluateRun(const RunFacts& facts);
// The outcome of a client that could not be started.
RunOutcome startFailure(const QString& errorText, Client client);

LocalText notFoundMessage(const QString& path);
LocalText creatingScriptLogText(const QString& scriptPath);
LocalText needsTerminalMessage();

// ---- the run ----

struct RunRequest {
    ResolvedClient client;
    QString scriptText; // the preview as it stands
    QString scriptPath;
    QString logPath;
    int expected = 0;
    UploadMode mode = UploadMode::Overwrite;
    QString terminal;   // the terminal emulator, for a client that has to ask
};

// Runs the client in the background: writes the script and an empty private log, starts the
// program, and once it ends (and 50 ms after, for the log to settle) reads the log, removes the
// script and reports the outcome. One run at a time.
class UploadRun : public QObject {
    Q_OBJECT
public:
    explicit UploadRun(QObject* parent = nullptr);
    ~UploadRun() override;

    // False when the run could not be started; `finished` reports why.
    bool start(const RunRequest& request);
    bool isRunning() const { return m_busy; }
    // Ends the client; `finished` reports a cancelled run.
    void cancel();

Q_SIGNALS:
    void finished(const quorvex::upload::RunOutcome& outcome);

private:
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void report(const RunFacts& facts);

    QProcess* m_process = nullptr;
    RunRequest m_request;
    bool m_cancelled = false;
    bool m_busy = false; // from the start until the outcome is reported
};

} // namespace quorvex::upload
