/*
 * Turns configured update addresses into bare bases and builds every request address from them.
 * readUpdateEndpoints collects the three texts from the config file and lets the environment
 * replace the primary and fallback ones. It then reduces each text with endpointBase, and the
 * address builders attach fixed paths and queries to a base through withPath. An empty base stays
 * empty through every builder, so an unconfigured endpoint yields no address. Whether a base may
 * be contacted is decided separately by endpointAllowed.
 */
#include "update/UpdateEndpoints.h"

#include "settings/ConfigFile.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace quorvex::update {

namespace {

// A null query leaves the URL without one, and a given query is set in decoded form; an empty base
// gives an empty URL.
QUrl withPath(const QUrl& base, const QString& path, const QString& query = QString()) {
    if (base.isEmpty()) return {};
    QUrl url = base;
    url.setPath(path);
    if (!query.isNull()) url.setQuery(query, QUrl::DecodedMode);
    return url;
}

QString environmentValue(const char* name) { return qEnvironmentVariable(name).trimmed(); }

} // namespace

QUrl endpointBase(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    // StrictMode refuses malformed text instead of repairing it. Path, query, user and fragment
    // are not copied, and port() is -1 when absent, which setPort treats as no port.
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    return base;
}

UpdateEndpoints readUpdateEndpoints(const QString& configPath) {
    QString primary, fallback, web;
    const settings::ConfigText text = settings::readConfigText(configPath);
    if (text.state == settings::ConfigText::State::Read) {
        for (const QString& raw : text.lines) {
            const settings::ConfigLine line = settings::parseConfigLine(raw);
            if (line.key == QLatin1String("update_url")) primary = line.value;
            else if (line.key == QLatin1String("update_url_fallback")) fallback = line.value;
            else if (line.key == QLatin1String("update_web_url")) web = line.value;
        }
    }
    // A variable that is set but blank clears the configured value, because endpointBase of an
    // empty text is an empty URL; the web address has no override.
    if (qEnvironmentVariableIsSet("QUORVEX_UPDATE_URL")) primary = environmentValue("QUORVEX_UPDATE_URL");
    if (qEnvironmentVariableIsSet("QUORVEX_UPDATE_URL_FALLBACK"))
        fallback = environmentValue("QUORVEX_UPDATE_URL_FALLBACK");
    UpdateEndpoints endpoints;
    endpoints.primary = endpointBase(primary);
    endpoints.fallback = endpointBase(fallback);
    endpoints.web = endpointBase(web);
    return endpoints;
}

bool endpointAllowed(const QUrl& base) {
    if (base.scheme() == QLatin1String("https")) return true;
    if (base.scheme() != QLatin1String("http")) return false;
    const QString host = base.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl checkAddress(const QUrl& primaryBase) { return withPath(primaryBase, QStringLiteral("/quorvex/")); }

QUrl fallbackCheckAddress(const QUrl& base) { return withPath(base, QStringLiteral("/")); }

QUrl downloadAddress(const QUrl& primaryBase, const QString& versionLabel) {
    return withPath(primaryBase, QStringLiteral("/quorvex/"), QStringLiteral("DownloadLatestVersion=") + versionLabel);
}

QUrl fallbackDownloadAddress(const QUrl& base, const QString& versionLabel) {
    return withPath(base, QStringLiteral("/"), QStringLiteral("DownloadLatestVersion=") + versionLabel);
}

QUrl changelogAddress(const QUrl& primaryBase) { return withPath(primaryBase, QStringLiteral("/quorvex/whatsnew.txt")); }

QUrl webPageAddress(const QUrl& base, const QString& versionLabel, bool english) {
    QString query = QStringLiteral("ver=") + QString(versionLabel).replace(QLatin1Char('.'), QLatin1Char('_'));
    if (english) query += QStringLiteral("&lang=en");
    return withPath(base, QStringLiteral("/quorvex/index.php"), query);
}

} // namespace quorvex::update
