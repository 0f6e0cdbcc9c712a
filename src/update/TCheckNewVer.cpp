/*
 * Performs the update check on its own thread. run keeps the allowed endpoints, posts one form to
 * each in turn until one answers, and reports the classified reply through the host, whose calls
 * wait for the window. Each attempt builds its own network manager and event loop inside post, so
 * all network objects live on this thread, as startRequest needs.
 */
#include "update/TCheckNewVer.h"

#include "update/CheckHost.h"
#include "update/HttpAttempt.h"

#include <QEventLoop>
#include <QNetworkAccessManager>

#include <optional>

namespace quorvex::update {

TCheckNewVer::TCheckNewVer(CheckHost& host, UpdateEndpoints endpoints, QString versionLabel, QObject* parent)
    : QThread(parent), m_host(host), m_endpoints(std::move(endpoints)), m_versionLabel(std::move(versionLabel)) {}

LocalText TCheckNewVer::startLine() {
    return {QString::fromUtf8("zjišťuji novější verzi..."), QStringLiteral("checking new version...")};
}

LocalText TCheckNewVer::newVersionText(const QString& version) {
    return {QString::fromUtf8("dostupná novější verze ") + version, QStringLiteral("update on ") + version + QStringLiteral(" available")};
}

LocalText TCheckNewVer::upToDateText() {
    return {QString::fromUtf8("máte aktuální verzi"), QStringLiteral("you have the current version")};
}

LocalText TCheckNewVer::failedText() { return {QString::fromUtf8("neúspěšně"), QStringLiteral("unsuccessfully")}; }

LocalText TCheckNewVer::refusedEndpointText(const QUrl& base) {
    const QString address = base.toString();
    return {QString::fromUtf8("adresa aktualizací nepoužívá https, nepoužije se: ") + address,
            QStringLiteral("the update address does not use https and is not used: ") + address};
}

void TCheckNewVer::run() {
    QList<QUrl> addresses;
    for (const auto& [base, address] : {std::pair{m_endpoints.primary, checkAddress(m_endpoints.primary)},
                                        std::pair{m_endpoints.fallback, fallbackCheckAddress(m_endpoints.fallback)}}) {
        // An empty base means that endpoint is not configured, so it is skipped without a log
        // line.
        if (base.isEmpty()) continue;
        if (!endpointAllowed(base)) {
            m_host.log(refusedEndpointText(base), true);
            continue;
        }
        addresses.append(address);
    }
    // Without an allowed address, nothing is gathered or logged beyond the refusals, and m_outcome
    // keeps its earlier value.
    if (addresses.isEmpty()) return;

    const CheckFacts facts = m_host.gatherFacts();
    const QByteArray form = checkForm(m_versionLabel, facts);
    QString reply;
    for (const QUrl& address : addresses) {
        // The first attempt with a complete response wins. Its body is used even if it is neither
        // the marker nor "0".
        if (const std::optional<QString> body = post(address, form)) {
            reply = *body;
            break;
        }
    }

    // When every attempt failed, the reply stays empty, which classifies as Failed.
    const CheckReply result = classifyCheckReply(reply);
    m_outcome = result.kind;
    switch (result.kind) {
    case CheckReply::Kind::NewVersion: {
        // The labels and the log line both get the shortened, printable text, not the raw reply.
        const QString version = shownVersion(result.version);
        m_host.setVersionLabels(version);
        m_host.log(newVersionText(version), false);
        m_host.showUpdateWindow();
        break;
    }
    case CheckReply::Kind::UpToDate:
        m_host.log(upToDateText(), false);
        break;
    case CheckReply::Kind::Failed:
        m_host.log(failedText(), false);
        break;
    }
}

// The body of one attempt, or nothing when the attempt failed.
std::optional<QString> TCheckNewVer::post(const QUrl& address, const QByteArray& form) {
    QNetworkAccessManager manager;
    QEventLoop loop;
    std::optional<HttpResult> outcome;
    HttpRequest request;
    request.url = address;
    request.verb = "POST";
    request.body = form;
    request.formBody = true;
    request.capTotal = true;
    request.maxBytes = 64 * 1024;
    startRequest(manager, request, [&](const HttpResult& result) {
        outcome = result;
        loop.quit();
    });
    // The loop only runs while no result is in yet, so a quit() that came before exec() cannot
    // leave it waiting.
    if (!outcome) loop.exec();
    if (!outcome->ok) return std::nullopt;
    return QString::fromUtf8(outcome->body);
}

} // namespace quorvex::update
