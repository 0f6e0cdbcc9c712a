#pragma once

#include "core/LocalText.h"
#include "update/CheckReply.h"
#include "update/UpdateEndpoints.h"

#include <QThread>

#include <optional>

namespace quorvex::update {

class CheckHost;

// The start-up update check on its own thread: gathers the facts through the host, posts the
// form to the primary endpoint and then the fallback, and reports the reply. The network work
// runs on this thread's own event loop, so the window never waits for a server.
class TCheckNewVer : public QThread {
    Q_OBJECT
public:
    // `host` must outlive the thread's run. Endpoints that are not allowed are dropped with a log
    // line when the check starts.
    TCheckNewVer(CheckHost& host, UpdateEndpoints endpoints, QString versionLabel, QObject* parent = nullptr);

    // The reply the last run classified (for whoever waits on finished()).
    CheckReply::Kind outcome() const { return m_outcome; }

    // The log texts the check appends.
    static LocalText startLine();
    static LocalText newVersionText(const QString& version);
    static LocalText upToDateText();
    static LocalText failedText();
    static LocalText refusedEndpointText(const QUrl& base);

protected:
    void run() override;

private:
    std::optional<QString> post(const QUrl& address, const QByteArray& form);

    CheckHost& m_host;
    UpdateEndpoints m_endpoints;
    QString m_versionLabel;
    CheckReply::Kind m_outcome = CheckReply::Kind::Failed;
};

} // namespace quorvex::update
