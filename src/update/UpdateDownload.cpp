/*
 * Downloads the update file from a list of addresses, one after another, and saves it in the data
 * folder under the name the reply announces. start begins with the first address. Each finished
 * attempt either saves the file and ends with finished, or moves on to the next address. cancel
 * aborts the running reply, so its callback ends with the cancelled result.
 */
#include "update/UpdateDownload.h"

#include "update/DownloadName.h"
#include "update/HttpAttempt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>

#include <cmath>

namespace quorvex::update {

UpdateDownload::UpdateDownload(QList<QUrl> addresses, QString downloadPath, QObject* parent)
    : QObject(parent), m_addresses(std::move(addresses)), m_downloadPath(std::move(downloadPath)) {}

void UpdateDownload::start() {
    if (m_addresses.isEmpty()) {
        Q_EMIT finished({false, {}, QStringLiteral("no update address is configured")});
        return;
    }
    attempt(0);
}

void UpdateDownload::attempt(int index) {
    HttpRequest request;
    request.url = m_addresses.at(index);
    request.httpErrorsFail = true;
    request.maxBytes = kMaxDownloadBytes;
    request.progress = [this](qint64 received, qint64 total) {
        // Example: 512 of 2048 bytes emits 25. With no announced length, nothing is emitted.
        if (total > 0) Q_EMIT progress(int(std::lround(double(received) / double(total) * 100.0)));
    };
    Q_EMIT progress(0);
    m_reply = startRequest(m_manager, request, [this, index](const HttpResult& result) {
        // Cleared so that cancel() no longer aborts a reply that has already finished.
        m_reply.clear();
        if (m_cancelled) {
            Q_EMIT finished({false, {}, QStringLiteral("cancelled"), true});
            return;
        }
        QString file;
        const QString error = result.ok ? save(result.body, result.disposition, &file) : result.errorText;
        if (error.isEmpty()) {
            Q_EMIT finished({true, file, {}});
            return;
        }
        // A save failure also moves on to the next address; only the last address's error is
        // reported.
        m_lastError = error;
        if (index + 1 < m_addresses.size()) attempt(index + 1);
        else Q_EMIT finished({false, {}, m_lastError});
    });
}

void UpdateDownload::cancel() {
    m_cancelled = true;
    if (m_reply) m_reply->abort();
}

QString UpdateDownload::save(const QByteArray& body, const QByteArray& disposition, QString* file) {
    const std::optional<QString> announced = announcedFileName(disposition);
    if (!announced) return QStringLiteral("the reply names no file");
    // The name comes from the network: it may only name a file in the data folder.
    const std::optional<QString> name = plainFileName(*announced);
    if (!name || programDataFile(*name))
        return QStringLiteral("the reply names a file that is refused: ") + announced->left(200);

    QDir().mkpath(QFileInfo(m_downloadPath).absolutePath());
    QSaveFile out(m_downloadPath);
    // QSaveFile writes beside the target and replaces it only on commit, so a partial body never
    // sits at the download path.
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
        return QStringLiteral("cannot save ") + m_downloadPath + QStringLiteral(": ") + out.errorString();
    const QString target = QFileInfo(m_downloadPath).dir().filePath(*name);
    if (target != m_downloadPath) {
        // QFile::rename does not overwrite, so an older file of that name is removed first.
        if (QFileInfo::exists(target)) QFile::remove(target);
        if (!QFile::rename(m_downloadPath, target)) {
            QFile::remove(m_downloadPath);
            return QStringLiteral("cannot move the download to ") + target;
        }
    }
    *file = target;
    return {};
}

} // namespace quorvex::update
