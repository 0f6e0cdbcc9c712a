/*
 * Runs one LibreOffice and the helper script as two child processes that share a fresh private
 * folder and a pipe name. start launches LibreOffice first, then the helper, which connects over
 * the pipe; start waits for the helper's "ready" line. request then writes one compact JSON line
 * to the helper and reads one line back, with every wait bounded by a deadline. Whenever a wait
 * times out or a process dies, kill ends both process groups and drops the folder, so the next
 * start begins from nothing. A start failure is remembered in m_startError until shutdown clears
 * it.
 */
#include "office/LibreOfficeSession.h"

#include "office/LibreOfficeScript.h"
#include "platform/OfficeAutomation.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace quorvex::office {

namespace {

// An unset, unparsable, zero or negative QUORVEX_OFFICE_TIMEOUT_MS gives the fallback; the same
// variable overrides both the start and the request time-out.
int timeoutFromEnvironment(int fallback) {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUORVEX_OFFICE_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : fallback;
}

// Each process leads a group of its own, so that ending it ends what it started as well
// (soffice runs soffice.bin as its child).
void startInOwnGroup(QProcess& process) {
    // setsid runs in the child before the program replaces it, so the child's process id is also
    // its group id, which killGroup relies on.
    process.setChildProcessModifier([] { ::setsid(); });
}

// The negative id sends SIGKILL to the whole group, the positive one to the process itself,
// whether or not it leads a group; the wait lets QProcess reap the child before its owner resets
// it.
void killGroup(QProcess& process) {
    const qint64 pid = process.processId();
    if (pid > 0) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    process.waitForFinished(5000);
}

} // namespace

int LibreOfficeSession::startTimeoutMs() { return timeoutFromEnvironment(90000); }
int LibreOfficeSession::requestTimeoutMs() { return timeoutFromEnvironment(180000); }

LibreOfficeSession::LibreOfficeSession() = default;

LibreOfficeSession::~LibreOfficeSession() { shutdown(); }

bool LibreOfficeSession::running() const {
    return m_helper && m_helper->state() == QProcess::Running && m_office && m_office->state() == QProcess::Running;
}

QString LibreOfficeSession::folder() const { return m_dir ? m_dir->path() : QString(); }

// A session that runs returns true at once; a session whose earlier start failed returns the
// stored error without trying again.
bool LibreOfficeSession::start(QString* errorText) {
    if (running())
        return true;
    // Records the reason, then tears down whatever was started so far, including the folder, so
    // that no half-started process is left behind.
    auto failed = [&](const QString& why) {
        m_startError = why;
        kill();
        if (errorText)
            *errorText = why;
        return false;
    };
    if (!m_startError.isEmpty())
        return failed(m_startError);
    const QString soffice = platform::libreOfficeProgram();
    const QString python = platform::unoPython();
    if (soffice.isEmpty() || python.isEmpty())
        return failed(QStringLiteral("LibreOffice is not installed"));

    // A new folder each time; a previous one was already removed by kill.
    m_dir = std::make_unique<QTemporaryDir>(); // created with mode 0700
    if (!m_dir->isValid())
        return failed(QStringLiteral("cannot create a temporary folder: ") + m_dir->errorString());
    const QString script = m_dir->filePath(QStringLiteral("qx_office.py"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(libreOfficeScript()) < 0 || !file.flush())
        return failed(QStringLiteral("cannot write ") + script);
    file.close();

    // The process id together with this object's address in hex gives a pipe name that differs
    // between processes and between sessions in one process.
    const QString pipe = QStringLiteral("quorvex_%1_%2").arg(::getpid()).arg(reinterpret_cast<quintptr>(this), 0, 16);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir->path()); // nothing of LibreOffice's lands in the user's home
    m_office = std::make_unique<QProcess>();
    m_office->setProcessEnvironment(env);
    // LibreOffice's own output is discarded, so it can never fill a pipe that nobody reads.
    m_office->setStandardOutputFile(QProcess::nullDevice());
    m_office->setStandardErrorFile(QProcess::nullDevice());
    startInOwnGroup(*m_office);
    m_office->start(soffice, {QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--nologo"),
                              QStringLiteral("--norestore"), QStringLiteral("--nodefault"),
                              QStringLiteral("--nolockcheck"),
                              QStringLiteral("-env:UserInstallation=") +
                                  QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("profile"))).toString(),
                              QStringLiteral("--accept=pipe,name=") + pipe +
                                  QStringLiteral(";urp;StarOffice.ComponentContext")});
    if (!m_office->waitForStarted(10000))
        return failed(QStringLiteral("LibreOffice could not be started: ") + m_office->errorString());

    // The helper takes whole seconds, at least one: a time-out of 500 ms gives 500 / 1000 = 0,
    // which is raised to 1.
    const int seconds = std::max(1, startTimeoutMs() / 1000);
    m_helper = std::make_unique<QProcess>();
    m_helper->setProcessEnvironment(env);
    startInOwnGroup(*m_helper);
    m_helper->start(python, {script, pipe, QString::number(seconds)});
    if (!m_helper->waitForStarted(10000))
        return failed(QStringLiteral("the LibreOffice bridge could not be started: ") + m_helper->errorString());
    QByteArray line;
    // Five seconds more than the helper's own connect deadline, so that a helper that gives up has
    // time to end, and its last error line is reported instead of a time-out.
    if (!readLine(&line, startTimeoutMs() + 5000))
        return failed(QStringLiteral("LibreOffice did not answer in time"));
    const QJsonObject ready = QJsonDocument::fromJson(line).object();
    if (!ready.value(QStringLiteral("ready")).toBool())
        return failed(QStringLiteral("LibreOffice could not be reached"));
    return true;
}

// Polls in slices of at most 200 ms. Should the helper end without a full line on stdout, the last
// line of its stderr is turned into an {"ok":false,"error":…} reply and true is returned; false
// means a time-out, or an end with nothing on stderr.
bool LibreOfficeSession::readLine(QByteArray* line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!m_helper->canReadLine()) {
        if (m_helper->state() != QProcess::Running) {
            // Whatever it wrote before it ended may explain why.
            const QByteArray why = m_helper->readAllStandardError().trimmed();
            if (!why.isEmpty())
                *line = QJsonDocument(QJsonObject{{QStringLiteral("ok"), false},
                                                  {QStringLiteral("error"), QString::fromUtf8(why.split('\n').last())}})
                            .toJson(QJsonDocument::Compact);
            return !why.isEmpty();
        }
        if (deadline.hasExpired())
            return false;
        m_helper->waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
    }
    *line = m_helper->readLine();
    return true;
}

// Requests are strictly one at a time: one line goes out and exactly one line is read back before
// the next request can be sent.
LibreOfficeSession::Reply LibreOfficeSession::request(const QJsonObject& request) {
    Reply reply;
    if (!running()) {
        reply.error = m_startError.isEmpty() ? QStringLiteral("LibreOffice is not running") : m_startError;
        return reply;
    }
    m_helper->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QByteArray line;
    if (!readLine(&line, requestTimeoutMs())) {
        // A LibreOffice that hangs on one document is ended; the next document starts a new one.
        kill();
        reply.error = QStringLiteral("LibreOffice did not answer in time");
        return reply;
    }
    // A line that is not a JSON object yields an empty object, so ok is false and the generic
    // error below applies.
    const QJsonObject answer = QJsonDocument::fromJson(line).object();
    reply.ok = answer.value(QStringLiteral("ok")).toBool();
    reply.loadFailed = answer.value(QStringLiteral("load")).toBool();
    reply.hits = answer.value(QStringLiteral("hits")).toInteger();
    reply.saved = answer.value(QStringLiteral("saved")).toBool();
    reply.error = answer.value(QStringLiteral("error")).toString();
    if (!reply.ok && reply.error.isEmpty())
        reply.error = QStringLiteral("unreadable answer from LibreOffice");
    // A process that died while answering is cleaned up here, so the next start launches a new
    // pair.
    if (!running())
        kill();
    return reply;
}

// Closing the write channel ends the helper's stdin loop even if it missed the quit line.
// LibreOffice gets its own wait because the helper's terminate call only asks it to quit. Clearing
// the stored error lets a later start try again.
void LibreOfficeSession::shutdown() {
    if (m_helper && m_helper->state() == QProcess::Running) {
        m_helper->write("{\"op\":\"quit\"}\n");
        m_helper->closeWriteChannel();
        m_helper->waitForFinished(10000);
    }
    if (m_office && m_office->state() == QProcess::Running)
        m_office->waitForFinished(10000);
    kill();
    m_startError.clear();
}

// The processes are killed before the folder is reset, so the files are not removed while
// LibreOffice still uses them.
void LibreOfficeSession::kill() {
    for (std::unique_ptr<QProcess>* process : {&m_helper, &m_office}) {
        if (*process && (*process)->state() != QProcess::NotRunning)
            killGroup(**process);
        process->reset();
    }
    m_dir.reset();
}

} // namespace quorvex::office
