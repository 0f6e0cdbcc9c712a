#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace quorvex::update {

// The download of the new version: the addresses in order until one gives a body with an
// announced plain file name. The body is saved as `downloadPath` and then moved to the
// announced name in the same folder. Runs on the caller's event loop; nothing waits on it.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    UpdateDownload(QList<QUrl> addresses, QString downloadPath, QObject* parent = nullptr);

    void start();
    bool running() const { return !m_reply.isNull(); }
    // Stops the download; it ends as cancelled and no further address is tried.
    void cancel();

    struct Result {
        bool ok = false;
        QString file;      // the saved download under its announced name
        QString errorText; // the last attempt's failure
        bool cancelled = false;
    };

    static constexpr qint64 kMaxDownloadBytes = qint64(512) << 20;

Q_SIGNALS:
    void progress(int percent);
    void finished(const quorvex::update::UpdateDownload::Result& result);

private:
    void attempt(int index);
    // Saves a received body; the failure's text or an empty text.
    QString save(const QByteArray& body, const QByteArray& disposition, QString* file);

    QList<QUrl> m_addresses;
    QString m_downloadPath;
    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    QString m_lastError;
    bool m_cancelled = false;
};

} // namespace quorvex::update
