#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorvex::update {

// Bounds of one request: the connection (until the request is sent, TLS included) and the
// response (no data for this long). With `capTotal` the whole response is bounded too.
struct AttemptTimeouts {
    int connectMs = 6000;
    int responseMs = 6000;
};
AttemptTimeouts attemptTimeouts();
// Tests shorten them; every later request uses the new bounds.
void setAttemptTimeouts(AttemptTimeouts timeouts);

struct HttpResult {
    bool ok = false;        // a response came completely (an HTTP error status included unless refused)
    int status = 0;         // HTTP status, 0 without a response
    QByteArray body;
    QByteArray disposition; // the raw Content-Disposition header
    QString errorText;      // why it failed, in the network layer's words
};

struct HttpRequest {
    QUrl url;
    QByteArray verb = "GET";      // GET or POST
    QByteArray body;              // form body of a POST
    bool formBody = false;        // send the body as an URL-encoded form
    bool httpErrorsFail = false;  // a 4xx/5xx status is a failure
    bool capTotal = false;        // the response as a whole must come within responseMs
    qint64 maxBytes = 1 << 20;    // a longer body is a failure
    std::function<void(qint64 received, qint64 total)> progress;
};

// Starts the request on `manager` (which must live in the calling thread) and calls `done`
// once, from that thread's event loop. The reply is returned so that the caller can abort it;
// it deletes itself after `done`.
QNetworkReply* startRequest(QNetworkAccessManager& manager, const HttpRequest& request,
                            std::function<void(const HttpResult&)> done);

} // namespace quorvex::update
