#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QFile;

// The reference update server: answers the program's update check, serves the latest version
// and its change list from a release folder, over http, or https when given a certificate.
//
// The release folder holds:
//   version.txt   line 1: the latest version label (e.g. "5.4 64bit");
//                 line 2: the file name of the download in this folder
//   whatsnew.txt  the change list, UTF-8
//
// Routes (on "/quorvex/" and on "/", so one server can be both endpoints):
//   POST with the form field checkForUpdate   "getNewVer:" + latest when the sent label is older, else "0"
//   GET  with the query DownloadLatestVersion the download, with Content-Disposition naming it
//   /quorvex/whatsnew.txt                     the change list
// Nothing of a request is kept beyond one access log line (time, peer, method, path, status).
class UpdateServer : public QObject {
    Q_OBJECT
public:
    explicit UpdateServer(QString releaseFolder, QObject* parent = nullptr);
    ~UpdateServer() override;

    // Starts listening; with a certificate and key (PEM files) the server speaks https only.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr,
                const QString& certificatePath = QString(), const QString& keyPath = QString());
    quint16 port() const;
    // Where access lines go (appended); empty: standard error.
    void setAccessLog(const QString& path) { m_accessLog = path; }

    // Whether `sent` names an older version than `latest` (leading dotted numbers compared).
    static bool olderVersion(const QString& sent, const QString& latest);

Q_SIGNALS:
    // A check arrived, with its form fields (for whoever watches; the server keeps none).
    void checkReceived(const QHash<QString, QString>& fields);

private:
    void onConnection(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const QByteArray& method, const QByteArray& target, const QByteArray& body);
    void respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
                 const QByteArray& extraHeaders, const QByteArray& method, const QByteArray& path);

    QString m_folder;
    QTcpServer* m_server = nullptr;
    QString m_accessLog;
};
