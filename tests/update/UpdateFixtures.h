/*
 * Tests start a ReleaseServer or CannedServer, point the update endpoints at its base address, and
 * call waitUntil to keep the Qt event loop turning while asynchronous work ends. runCheck drives
 * one TCheckNewVer worker against a RecordingCheckHost. The host's record guards its call list
 * with a mutex, because the worker is started and joined like a thread of its own. makeZip and
 * writeProgram prepare archives and program folders, and folderState snapshots a folder so that a
 * test can compare it before and after.
 */
#pragma once

// What the update tests share: the reference server on loopback with a release folder, a server
// that answers with a fixed reply (or never), a check host that records, ZIP archives built on
// the spot, and copies of the stand-in program.
#include "UpdateServer.h"
#include "support/TempDir.h"
#include "update/CheckHost.h"
#include "update/TCheckNewVer.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

namespace quorvex::test {

// Each round runs a nested event loop for 10 ms, so queued signals, socket reads and thread ends
// are handled. The function returns when done is true or ms has passed but does not say which, so
// callers check their condition again.
inline void waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A release folder served by the reference server on 127.0.0.1.
struct ReleaseServer {
    explicit ReleaseServer(const QString& latest = QStringLiteral("5.4 64bit"), const QString& downloadName = QString(),
                           const QByteArray& download = QByteArray(), const QString& cert = QString(),
                           const QString& key = QString()) {
        // version.txt holds the latest version on its first line and the download's file name on
        // the second; that line is empty when there is no download.
        folder.write("version.txt", (latest + "\n" + downloadName + "\n").toUtf8());
        folder.write("whatsnew.txt", "5.4\tnew\tthings\n");
        if (!downloadName.isEmpty()) folder.write(downloadName, download);
        // The server serves files from this folder and logs requests to access.log, whose lines
        // requests() counts.
        server = std::make_unique<UpdateServer>(folder.path());
        server->setAccessLog(folder.file("access.log"));
        QString error;
        // Port 0 lets the system pick a free port, which base() reads back through port(); cert
        // and key are passed on to listen as given.
        EXPECT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error, cert, key)) << error.toStdString();
    }
    QString base(const char* scheme = "http") const {
        return QString::fromLatin1(scheme) + QStringLiteral("://127.0.0.1:") + QString::number(server->port());
    }
    QString base(const QString& host, const char* scheme) const {
        return QString::fromLatin1(scheme) + QStringLiteral("://") + host + ':' + QString::number(server->port());
    }
    // Counts newline characters in the access log, taking each line as one request served.
    int requests() const { return int(TempDir::read(folder.file("access.log")).count('\n')); }

    TempDir folder;
    std::unique_ptr<UpdateServer> server;
};

// Answers every request with `response` (raw HTTP), or never when it is empty.
class CannedServer : public QObject {
public:
    // With an empty response, requests are read and never answered, so the client keeps waiting
    // until it gives up or cancels.
    explicit CannedServer(QByteArray response) : m_response(std::move(response)) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                // The lambda's context is the socket itself, so the handler goes away when the
                // socket is deleted.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    // The answered property makes each socket reply at most once, even when a
                    // request arrives in several reads.
                    if (m_response.isEmpty() || s->property("answered").toBool()) return;
                    s->setProperty("answered", true);
                    s->write(m_response);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // For example, reply(200, "PK") gives "HTTP/1.1 200 X", then "Content-Length: 2", any extra
    // headers, "Connection: close", a blank line and then PK. Each extra header must end with its
    // own CRLF.
    static QByteArray reply(int status, const QByteArray& body, const QByteArray& headers = {}) {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n" + headers + "Connection: close\r\n\r\n" + body;
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()); }
    // Counts accepted connections, whether they were answered or not.
    int connections = 0;

private:
    QTcpServer m_server;
    QByteArray m_response;
};

// A port on which nobody listens.
inline QString closedBase() {
    // The port comes from a real listen on port 0, and close releases it, so nothing in this
    // process holds it afterwards.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

// The check's host without a window: records every call.
struct RecordingCheckHost : update::CheckHost {
    update::CheckFacts facts{12, true, false, 765, QStringLiteral("cs")};
    QStringList calls; // "gather", "log+:" text, "log:" text, "labels:" version, "show"
    QMutex mutex;

    update::CheckFacts gatherFacts() override {
        record(QStringLiteral("gather"));
        return facts;
    }
    // Only the cs text of a LocalText is recorded; newLine selects the "log+:" prefix over "log:".
    void log(const LocalText& text, bool newLine) override { record((newLine ? "log+:" : "log:") + text.cs); }
    void setVersionLabels(const QString& version) override { record("labels:" + version); }
    void showUpdateWindow() override { record(QStringLiteral("show")); }
    void record(const QString& call) {
        QMutexLocker lock(&mutex);
        calls.append(call);
    }
};

// Runs one check to its end; the milliseconds it took.
inline qint64 runCheck(update::CheckHost& host, const QString& primary, const QString& fallback = QString(),
                       update::CheckReply::Kind* outcome = nullptr) {
    // The fallback goes through endpointBase just as the primary does, including when it is an
    // empty string.
    update::UpdateEndpoints endpoints;
    endpoints.primary = update::endpointBase(primary);
    endpoints.fallback = update::endpointBase(fallback);
    // The installed version is fixed at 5.3 64bit, which is older than ReleaseServer's default of
    // 5.4 64bit, so a default server reports a newer version.
    update::TCheckNewVer worker(host, endpoints, QStringLiteral("5.3 64bit"));
    QElapsedTimer clock;
    clock.start();
    worker.start();
    // Polling keeps the event loop running for up to 30 s while the worker runs; wait() then joins
    // it even if the poll gave up.
    waitUntil([&] { return worker.isFinished(); }, 30000);
    worker.wait();
    if (outcome) *outcome = worker.outcome();
    // The time spans start to join, which lets tests bound how long timeouts or a fallback took.
    return clock.elapsed();
}

struct ZipEntry {
    QString name;
    QByteArray content;
    quint32 mode = S_IFREG | 0644; // S_IFLNK makes a symbolic link to `content`
};

// Returns false if the archive cannot be opened, if an entry cannot be added, or if the final
// write fails; the archive is written only at zip_close.
inline bool makeZip(const QString& path, const QList<ZipEntry>& entries) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (const ZipEntry& e : entries) {
        // The copy is handed to libzip with the free flag set to 1, so libzip frees it. The extra
        // byte keeps the malloc size above zero for an empty entry.
        auto* copy = static_cast<char*>(malloc(size_t(e.content.size()) + 1));
        memcpy(copy, e.content.constData(), size_t(e.content.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(e.content.size()), 1);
        const zip_int64_t index = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) return false;
        // The Unix mode goes into the high 16 bits of the external attributes. For example,
        // S_IFREG | 0644 is 0x81A4, which is stored as 0x81A40000.
        zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
    }
    return zip_close(z) == 0;
}

// The stand-in program with `tail` appended, so that copies can be told apart.
inline QByteArray standin(const QByteArray& tail) { return TempDir::read(QStringLiteral(QX_UPDATE_STANDIN)) + tail; }

// Creates the parent folders, overwrites the file and sets mode 0755 so that it can be started. It
// returns the path so that a test can create the program and keep its path in one step.
inline QString writeProgram(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

// Every file under a folder with its content, to see that nothing changed.
inline QMap<QString, QByteArray> folderState(const QString& folder) {
    QMap<QString, QByteArray> state;
    // Hidden and system entries are included so that dot files count too. Directories map to
    // "<dir>", so an added empty folder also shows as a change.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // Keys are paths relative to the folder, so snapshots of one folder taken at different
        // times compare directly.
        state.insert(QDir(folder).relativeFilePath(p), QFileInfo(p).isDir() ? QByteArray("<dir>") : TempDir::read(p));
    }
    return state;
}

} // namespace quorvex::test
