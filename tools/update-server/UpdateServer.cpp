/*
 * Runs a small HTTP or HTTPS server that answers update checks and serves files from a release
 * folder. listen builds a plain or TLS server, and every accepted socket goes to onConnection.
 * onConnection buffers bytes until the headers and the declared body are complete, then hands them
 * to handle. handle routes on path and method, and respond writes exactly one reply, closes, and
 * logs one line. Each connection keeps a heap buffer that is freed with the socket, and an
 * "answered" property that limits it to one request.
 */
#include "UpdateServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

namespace {

// Once this many bytes arrive without the blank line that ends the headers, the request gets a
// 431.
constexpr int kMaxHeaderBytes = 16 * 1024;
// Limits the declared Content-Length, not the bytes actually received.
constexpr int kMaxBodyBytes = 64 * 1024;
// Aborts a connection that has not delivered a full request within 10 s; the timer stops once the
// request is complete.
constexpr int kIdleMs = 10000;

// Takes the leading dotted digits of a label, e.g. " 5.4 64bit" gives [5, 4]; a label that does
// not start with a digit gives an empty list.
QList<int> versionNumbers(const QString& label) {
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+(?:\\.\\d+)*)"));
    QList<int> numbers;
    const QRegularExpressionMatch m = leading.match(label);
    if (!m.hasMatch()) return numbers;
    for (const QString& part : m.captured(1).split(QLatin1Char('.'))) numbers.append(part.toInt());
    return numbers;
}

// Decodes a url-encoded form body. Pairs without '=' are skipped, and a repeated key keeps its
// last value. '+' becomes a space before percent-decoding, so "%2B" still yields a plus. For
// example "checkForUpdate=5.3+64bit&x" gives {checkForUpdate: "5.3 64bit"}.
QHash<QString, QString> formFields(const QByteArray& body) {
    QHash<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0) continue;
        auto decode = [](QByteArray part) { return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' '))); };
        fields.insert(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    return fields;
}

} // namespace

UpdateServer::UpdateServer(QString releaseFolder, QObject* parent) : QObject(parent), m_folder(std::move(releaseFolder)) {}

UpdateServer::~UpdateServer() = default;

// Missing parts count as zero, so "5.4" equals "5.4.0". An unparsable label on either side returns
// false, so no update is offered. Trace: "5.3.9" against "5.4" sees 5 == 5, then 3 < 4, and
// returns true.
bool UpdateServer::olderVersion(const QString& sent, const QString& latest) {
    const QList<int> a = versionNumbers(sent);
    const QList<int> b = versionNumbers(latest);
    if (a.isEmpty() || b.isEmpty()) return false;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a.at(i) : 0;
        const int y = i < b.size() ? b.at(i) : 0;
        if (x != y) return x < y;
    }
    return false;
}

bool UpdateServer::listen(const QHostAddress& address, quint16 port, QString* error, const QString& certificatePath,
                          const QString& keyPath) {
    // A non-empty certificate path selects TLS; the key file must then open as well.
    if (!certificatePath.isEmpty()) {
        QFile certFile(certificatePath), keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("cannot read the certificate or the key");
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        // Only an RSA key in PEM is parsed; any other key type comes out null and is rejected
        // below.
        const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        if (chain.isEmpty() || key.isNull()) {
            if (error) *error = QStringLiteral("the certificate or the key is not valid PEM (an RSA key is expected)");
            return false;
        }
        auto* ssl = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(key);
        // Clients are not asked for certificates.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(configuration);
        m_server = ssl;
    } else {
        m_server = new QTcpServer(this);
    }
    // Connected before listening so no connection is missed; the loop drains every queued socket
    // on each signal.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) onConnection(socket);
    });
    if (!m_server->listen(address, port)) {
        if (error) *error = m_server->errorString();
        return false;
    }
    return true;
}

// Returns 0 before listen; after listening on port 0 it reports the port actually bound.
quint16 UpdateServer::port() const { return m_server ? m_server->serverPort() : 0; }

void UpdateServer::onConnection(QTcpSocket* socket) {
    // The buffer lives on the heap and is deleted by the destroyed handler; the timer is parented
    // to the socket and dies with it.
    auto* buffer = new QByteArray;
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start(kIdleMs);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, idle] {
        // After respond has run, the connection discards any further bytes until it closes.
        if (socket->property("answered").toBool()) {
            socket->readAll(); // one request per connection
            return;
        }
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->size() > kMaxHeaderBytes) respond(socket, 431, "text/plain", "", "", "-", "-");
            return;
        }
        // Lines are split on '\n'; trimming removes the trailing '\r'.
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // The request line must be exactly three tokens, e.g. "GET /?DownloadLatestVersion
        // HTTP/1.1".
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            respond(socket, 400, "text/plain", "", "", "-", "-");
            return;
        }
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            // The header name is matched case-insensitively; mid(15) skips "content-length:". The
            // last such header wins, and a non-numeric value gives 0.
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        if (length < 0 || length > kMaxBodyBytes) {
            respond(socket, 413, "text/plain", "", "", requestLine.at(0), "-");
            return;
        }
        // Body bytes so far are size minus (end + 4). With end 100, a 150-byte buffer and length
        // 60, that is 46, which is less than 60, so it waits.
        if (buffer->size() - (end + 4) < length) return; // the rest of the body is on its way
        idle->stop();
        // Bytes beyond the declared length are dropped.
        const QByteArray body = buffer->mid(end + 4, length);
        buffer->clear();
        handle(socket, requestLine.at(0), requestLine.at(1), body);
    });
}

void UpdateServer::handle(QTcpSocket* socket, const QByteArray& method, const QByteArray& target, const QByteArray& body) {
    const QUrl url = QUrl::fromEncoded(target);
    const QString path = url.path();
    // The logged path is capped at 200 bytes.
    const QByteArray logPath = path.toUtf8().left(200);
    // version.txt is reread on every request, so edits apply without a restart. If it is missing,
    // a check gets 400 and a download gets 404.
    QFile versionFile(QDir(m_folder).filePath(QStringLiteral("version.txt")));
    QStringList release;
    if (versionFile.open(QIODevice::ReadOnly))
        release = QString::fromUtf8(versionFile.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const QString latest = release.value(0).trimmed();
    const QString download = release.value(1).trimmed();
    const bool endpoint = path == QLatin1String("/quorvex/") || path == QLatin1String("/");

    // This route is matched before the method is checked, so any method gets the change list.
    if (path == QLatin1String("/quorvex/whatsnew.txt")) {
        QFile f(QDir(m_folder).filePath(QStringLiteral("whatsnew.txt")));
        if (!f.open(QIODevice::ReadOnly)) return respond(socket, 404, "text/plain", "", "", method, logPath);
        return respond(socket, 200, "text/plain; charset=utf-8", f.readAll(), "", method, logPath);
    }
    if (endpoint && method == "POST") {
        const QHash<QString, QString> fields = formFields(body);
        if (!fields.contains(QStringLiteral("checkForUpdate")) || latest.isEmpty())
            return respond(socket, 400, "text/plain", "", "", method, logPath);
        // Watchers are told before the answer is computed.
        Q_EMIT checkReceived(fields);
        // With latest "5.4 64bit" and sent "5.3", the answer is "getNewVer:5.4 64bit"; an
        // unparsable sent label gets "0".
        const QByteArray answer = olderVersion(fields.value(QStringLiteral("checkForUpdate")), latest)
                                      ? "getNewVer:" + latest.toUtf8()
                                      : QByteArray("0");
        return respond(socket, 200, "text/plain; charset=utf-8", answer, "", method, logPath);
    }
    // Only the presence of the query item matters; its value is ignored.
    if (endpoint && method == "GET" && QUrlQuery(url).hasQueryItem(QStringLiteral("DownloadLatestVersion"))) {
        // Only a plain name inside the release folder is served.
        if (download.isEmpty() || download.contains(QLatin1Char('/')) || download.contains(QLatin1Char('"')) ||
            download.startsWith(QLatin1Char('.')))
            return respond(socket, 404, "text/plain", "", "", method, logPath);
        // The whole file is read into memory before it is sent.
        QFile f(QDir(m_folder).filePath(download));
        if (!f.open(QIODevice::ReadOnly)) return respond(socket, 404, "text/plain", "", "", method, logPath);
        return respond(socket, 200, "application/octet-stream", f.readAll(),
                       "Content-Disposition: attachment; filename=\"" + download.toUtf8() + "\"\r\n", method, logPath);
    }
    respond(socket, 404, "text/plain", "", "", method, logPath);
}

// Every reply carries Content-Length and Connection: close; a status missing from the table gets
// the reason "Error".
void UpdateServer::respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                           const QByteArray& extraHeaders, const QByteArray& method, const QByteArray& path) {
    static const QHash<int, QByteArray> reasons{{200, "OK"}, {400, "Bad Request"}, {404, "Not Found"},
                                                {413, "Payload Too Large"}, {431, "Request Header Fields Too Large"}};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasons.value(status, "Error") + "\r\n";
    head += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += extraHeaders + "Connection: close\r\n\r\n";
    // Set before writing, so that readyRead ignores anything still arriving.
    socket->setProperty("answered", true);
    socket->write(head + body);
    // Closing waits until the pending write has been flushed.
    socket->disconnectFromHost();

    // The log line holds the UTC ISO time, the peer, the method (at most 10 bytes), the path, the
    // status and the body size.
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' +
                            socket->peerAddress().toString().toUtf8() + ' ' + method.left(10) + ' ' + path + ' ' +
                            QByteArray::number(status) + ' ' + QByteArray::number(body.size()) + '\n';
    if (m_accessLog.isEmpty()) {
        std::fputs(line.constData(), stderr);
        return;
    }
    // The log is reopened for each line; if opening fails, the line is dropped.
    QFile log(m_accessLog);
    if (log.open(QIODevice::Append)) log.write(line);
}
