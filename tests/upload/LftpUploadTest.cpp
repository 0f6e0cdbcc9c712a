/*
 * Runs a real upload through lftp over sftp to a sshd that the test starts on loopback, then
 * compares the arriving files byte for byte. LocalSftp makes a host key and a user key, writes an
 * sshd configuration for a free port, and waits until sshd accepts connections. It also writes an
 * lftp home whose bookmark "site" and connect program log in with the user key. When a tool is
 * missing or sshd will not start, it sets skipReason and the test is skipped. The test builds
 * scripts with buildScript and runs them through UploadRun by way of runToEnd, in overwrite mode,
 * then skip mode, then against a missing remote folder.
 */
#include "upload/UploadRun.h"

#include "support/EnvScope.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace quorvex::upload;
using quorvex::test::EnvScope;
using quorvex::test::TempDir;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Counts as success only a normal exit with code 0 within 30 s; the output is never read.
bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Returns 0 when no loopback port can be had. The server closes when it goes out of scope, which
// releases the port for sshd.
quint16 freePort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    return server.serverPort();
}

// Each attempt waits at most 200 ms, which keeps the 50 ms polling loop below short.
bool accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

// An sftp server on a free loopback port that lets the current user in with a key made here,
// and an lftp home whose bookmark "site" leads there.
class LocalSftp {
public:
    QString skipReason;

    LocalSftp() {
        const QString sshd = QStringLiteral("/usr/sbin/sshd");
        // sshd is looked for at a fixed path, while lftp and ssh-keygen are looked up on PATH.
        if (!QFileInfo(sshd).isExecutable() || QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")).isEmpty()) {
            skipReason = QStringLiteral("sshd, ssh-keygen or lftp is not installed (the test command installs them)");
            return;
        }
        for (const char* key : {"hostkey", "userkey"})
            if (!run(QStringLiteral("ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-f", m_dir.file(key)})) {
                skipReason = QStringLiteral("ssh-keygen failed");
                return;
            }
        // The user's public key becomes the only authorized key.
        QFile::copy(m_dir.file("userkey.pub"), m_dir.file("authorized_keys"));
        // sshd run by root wants its privilege separation folder.
        if (::geteuid() == 0) QDir().mkpath(QStringLiteral("/run/sshd"));
        const quint16 port = freePort();
        // The configuration allows only key login and turns off PAM. StrictModes no lets sshd
        // accept key files in a temporary folder whatever their permissions. sftp runs as
        // internal-sftp inside sshd.
        m_dir.write("sshd_config", QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                                                  "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                                  "PubkeyAuthentication yes\nPermitRootLogin yes\nUsePAM no\nStrictModes no\n"
                                                  "PidFile %4\nSubsystem sftp internal-sftp\n")
                                       .arg(port)
                                       .arg(m_dir.file("hostkey"), m_dir.file("authorized_keys"), m_dir.file("sshd.pid"))
                                       .toUtf8());
        m_sshd.setProcessChannelMode(QProcess::MergedChannels);
        // -D keeps sshd in the foreground as the QProcess child, and -e sends its log to stderr,
        // which is merged for the skip message.
        m_sshd.start(sshd, {"-D", "-e", "-f", m_dir.file("sshd_config")});
        QElapsedTimer clock;
        clock.start();
        while (!accepts(port) && clock.elapsed() < 5000 && m_sshd.state() != QProcess::NotRunning) QThread::msleep(50);
        if (!accepts(port)) {
            m_sshd.waitForReadyRead(100);
            // sshd's own output goes into the skip reason to show why it did not start.
            skipReason = QStringLiteral("sshd cannot start here: ") + QString::fromLocal8Bit(m_sshd.readAll());
            return;
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("lftp"));
        // The connect program logs in with the user key. It turns off agent and X11 forwarding,
        // and it neither checks nor stores host keys, because the host key is new on each run.
        m_dir.write("lftp/rc", QStringLiteral("set sftp:connect-program \"ssh -a -x -i %1 -o StrictHostKeyChecking=no "
                                              "-o UserKnownHostsFile=/dev/null -o LogLevel=ERROR\"\n")
                                   .arg(m_dir.file("userkey"))
                                   .toUtf8());
        // When USER is empty, the login name root is used.
        const QString user = QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? QByteArray("root") : qgetenv("USER"));
        // An empty password: lftp then leaves the login to the key.
        m_dir.write("lftp/bookmarks", QStringLiteral("site sftp://%1:@127.0.0.1:%2\n").arg(user).arg(port).toUtf8());
    }

    // terminate asks sshd to stop, and the destructor waits up to 3 s for it to end.
    ~LocalSftp() {
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            m_sshd.waitForFinished(3000);
        }
    }

    QString lftpHome() const { return m_dir.file("lftp"); }

private:
    TempDir m_dir;
    QProcess m_sshd;
};

// Blocks until UploadRun emits finished or 60 s pass. If start refuses or time runs out, a default
// RunOutcome comes back.
RunOutcome runToEnd(const RunRequest& request) {
    UploadRun upload;
    RunOutcome outcome;
    QEventLoop loop;
    QObject::connect(&upload, &UploadRun::finished, &loop, [&](const RunOutcome& o) {
        outcome = o;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (upload.start(request)) loop.exec();
    return outcome;
}

TEST(LftpUpload, FilesArriveByteForByteInTheMappedFolders) {
    LocalSftp server;
    if (!server.skipReason.isEmpty()) GTEST_SKIP() << server.skipReason.toStdString();
    const QByteArray lftpHome = server.lftpHome().toLocal8Bit();
    EnvScope home("LFTP_HOME", lftpHome.constData());

    TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("site/css"));
    QDir(dir.path()).mkpath(QStringLiteral("site/obrázky"));
    QDir(dir.path()).mkpath(QStringLiteral("remote/www/css"));
    QDir(dir.path()).mkpath(QStringLiteral("remote/www/obrázky"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    QByteArray binary;
    // All 256 byte values followed by CRLF pairs, so any text-mode or encoding change on the way
    // would alter the file.
    for (int i = 0; i < 256; ++i) binary += char(i);
    binary += "\r\n\r\n";
    // File names with spaces, quotes, #, ; and non-ASCII letters exercise the quoting in the built
    // script.
    const QStringList files{dir.write("site/index.html", "<p>nový text</p>\r\n"),
                            dir.write("site/css/say \"hi\" #1.css", "a{color:red}\n"),
                            dir.write(u8("site/obrázky/logo;1.bin"), binary)};

    ScriptInput input;
    input.session = QStringLiteral("site");
    // One row maps the local site/ folder, given with a trailing slash, to remote/www; subfolders
    // keep their relative place under it.
    input.rows = {{dir.file("site/"), dir.file("remote/www")}};
    input.files = files;
    input.client = Client::Lftp;
    // The same path is passed to the run below as its logPath.
    input.transferLog = dir.file("data/qx-winscp-log.txt");
    const UploadScript script = buildScript(input);
    ASSERT_TRUE(script.canUpload) << script.text().toStdString();

    RunRequest request;
    request.client = *resolveClient(QStringLiteral("lftp"), QString());
    request.scriptText = script.text();
    request.scriptPath = dir.file("data/qx-winscp-script.txt");
    request.logPath = input.transferLog;
    // expected is the number of files the script should send, 3 here, which matches the final "3 /
    // 3" line.
    request.expected = script.expected;
    const RunOutcome outcome = runToEnd(request);
    ASSERT_FALSE(outcome.logLines.isEmpty());
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Success) << outcome.logLines.first().cs.toStdString();
    EXPECT_EQ(outcome.logLines.last().cs, u8("Úspěšně dokončeno 3 / 3"));
    EXPECT_EQ(TempDir::read(dir.file("remote/www/index.html")), TempDir::read(files[0]));
    EXPECT_EQ(TempDir::read(dir.file("remote/www/css/say \"hi\" #1.css")), TempDir::read(files[1]));
    EXPECT_EQ(TempDir::read(dir.file(u8("remote/www/obrázky/logo;1.bin"))), binary);

    // Skipping existing files leaves the server's copy alone and says that nothing was sent.
    dir.write("site/index.html", "changed locally");
    // In skip mode, an index.html that already exists remotely is not sent. The count 0 / 1 is
    // reported, yet the kind stays Success.
    input.mode = UploadMode::Skip;
    input.files = {files[0]};
    request.scriptText = buildScript(input).text();
    // The request's expected count and mode are set by hand to match the rebuilt script.
    request.expected = 1;
    request.mode = UploadMode::Skip;
    const RunOutcome skipped = runToEnd(request);
    EXPECT_EQ(skipped.kind, RunOutcome::Kind::Success);
    ASSERT_EQ(skipped.logLines.size(), 2);
    EXPECT_TRUE(skipped.logLines[0].cs.startsWith(u8("Upload dokončen, ale počet přenesených souborů nesedí: 0 / 1")));
    EXPECT_EQ(TempDir::read(dir.file("remote/www/index.html")), QByteArray("<p>nový text</p>\r\n"));

    // A remote folder that does not exist: lftp fails and the outcome says so with the details.
    input.mode = UploadMode::Overwrite;
    // With stopOnError set, the missing remote folder ends the run as Failed, and lftp's error
    // text appears in the first log line.
    input.stopOnError = true;
    input.rows = {{dir.file("site/"), dir.file("remote/missing")}};
    request.scriptText = buildScript(input).text();
    request.mode = UploadMode::Overwrite;
    const RunOutcome failed = runToEnd(request);
    EXPECT_EQ(failed.kind, RunOutcome::Kind::Failed);
    ASSERT_FALSE(failed.logLines.isEmpty());
    EXPECT_TRUE(failed.logLines[0].cs.contains(QStringLiteral("No such file"), Qt::CaseInsensitive))
        << failed.logLines[0].cs.toStdString();
}

} // namespace
