/*
 * Runs one HTTP request under the program's own limits on Qt's network layer and turns the reply
 * into an HttpResult. startRequest fits the request with a connect timer, an optional
 * whole-response timer and a size check. All three stop the reply through one lambda that records
 * why, and the finished handler then decides success and calls the callback.
 */
#include "update/HttpAttempt.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <memory>

namespace quorvex::update {

namespace {

// These are atomic because requests read them on the update check's thread, while
// setAttemptTimeouts may be called from another thread.
std::atomic<int> g_connectMs{6000};
std::atomic<int> g_responseMs{6000};

// Errors that only carry an HTTP status: the response itself came.
bool statusOnlyError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    // Qt numbers its content errors from 201 and its server errors from 401. With httpErrorsFail
    // off, a 404 arrives as a content error with status 404 and still counts as a response.
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

} // namespace

AttemptTimeouts attemptTimeouts() { return {g_connectMs.load(), g_responseMs.load()}; }

void setAttemptTimeouts(AttemptTimeouts timeouts) {
    g_connectMs = timeouts.connectMs;
    g_responseMs = timeouts.responseMs;
}

QNetworkReply* startRequest(QNetworkAccessManager& manager, const HttpRequest& request,
                            std::function<void(const HttpResult&)> done) {
    const AttemptTimeouts timeouts = attemptTimeouts();
    QNetworkRequest req(request.url);
    // Qt aborts the transfer when no data moves for this long, which bounds the response even
    // without capTotal.
    req.setTransferTimeout(timeouts.responseMs);
    // A redirect may not lead to another host: the endpoint rules hold for the address asked.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    req.setRawHeader("Accept-Charset", "utf-8");
    if (request.formBody) req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));

    QNetworkReply* reply = request.verb == "POST" ? manager.post(req, request.body) : manager.get(req);
    // The reason our own limits stopped the reply; empty when the network layer's error stands.
    auto abortReason = std::make_shared<QString>();
    auto stop = [reply, abortReason](const QString& why) {
        if (reply->isFinished()) return;
        *abortReason = why;
        reply->abort();
    };

    auto* connecting = new QTimer(reply);
    connecting->setSingleShot(true);
    QObject::connect(connecting, &QTimer::timeout, reply, [stop] { stop(QStringLiteral("Connection timed out")); });
    // Once the request is sent, the connection phase is over and the response limits take over.
    QObject::connect(reply, &QNetworkReply::requestSent, connecting, &QTimer::stop);
    connecting->start(timeouts.connectMs);
    if (request.capTotal) {
        auto* total = new QTimer(reply);
        total->setSingleShot(true);
        QObject::connect(total, &QTimer::timeout, reply, [stop] { stop(QStringLiteral("Response timed out")); });
        QObject::connect(reply, &QNetworkReply::requestSent, total,
                         [total, ms = timeouts.responseMs] { total->start(ms); });
    }
    const qint64 maxBytes = request.maxBytes;
    auto progress = request.progress;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [stop, maxBytes, progress](qint64 received, qint64 total) {
                         // total is the announced length (-1 when unknown), so a body that is too
                         // long can be stopped before its bytes arrive.
                         if (received > maxBytes || total > maxBytes) {
                             stop(QStringLiteral("The reply is too long"));
                             return;
                         }
                         if (progress) progress(received, total);
                     });
    const bool httpErrorsFail = request.httpErrorsFail;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, abortReason, httpErrorsFail, done] {
        HttpResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        result.ok = abortReason->isEmpty() &&
                    (error == QNetworkReply::NoError || (!httpErrorsFail && result.status > 0 && statusOnlyError(error)));
        // With httpErrorsFail, any status of 400 or more fails, even where the network error alone
        // would have passed.
        if (httpErrorsFail && result.status >= 400) result.ok = false;
        if (result.ok) {
            result.body = reply->readAll();
            result.disposition = reply->rawHeader("Content-Disposition");
        } else {
            // Our own reason comes first, because after abort() the network layer only reports a
            // cancelled operation.
            result.errorText = !abortReason->isEmpty() ? *abortReason : reply->errorString();
        }
        reply->deleteLater();
        done(result);
    });
    return reply;
}

} // namespace quorvex::update
