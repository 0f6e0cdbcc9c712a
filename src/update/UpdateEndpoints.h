#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quorvex::update {

// Where the program asks for updates. Nothing is configured by default: without an address in
// qx.cfg ("update_url", "update_url_fallback", "update_web_url") or in the environment
// (QUORVEX_UPDATE_URL, QUORVEX_UPDATE_URL_FALLBACK) the program sends nothing anywhere.
// Only the scheme, host and port of a configured address count; the program adds its own paths.
struct UpdateEndpoints {
    QUrl primary;  // scheme and host of the primary endpoint, or empty
    QUrl fallback; // scheme and host of the fallback endpoint, or empty
    QUrl web;      // scheme and host of the web page, or empty (then the primary's)

    bool any() const { return !primary.isEmpty() || !fallback.isEmpty(); }
};

// Reads the three keys from the qx.cfg at `configPath` (keys without regard to case, the last
// line of a key wins) and applies the environment's overrides.
UpdateEndpoints readUpdateEndpoints(const QString& configPath);

// Scheme, host and port of an address, or an empty URL when it has no scheme and host.
QUrl endpointBase(const QString& address);

// A program that downloads and runs code must not take it over plain http from the network:
// an endpoint is accepted when it is https, or http on a loopback address.
bool endpointAllowed(const QUrl& base);

// The addresses built on a base.
QUrl checkAddress(const QUrl& primaryBase);   // /quorvex/
QUrl fallbackCheckAddress(const QUrl& base);  // /
QUrl downloadAddress(const QUrl& primaryBase, const QString& versionLabel);        // /quorvex/?DownloadLatestVersion=
QUrl fallbackDownloadAddress(const QUrl& base, const QString& versionLabel);       // /?DownloadLatestVersion=
QUrl changelogAddress(const QUrl& primaryBase);                                    // /quorvex/whatsnew.txt
// The product's page: /quorvex/index.php?ver= the label with "." as "_", "&lang=en" in English.
QUrl webPageAddress(const QUrl& base, const QString& versionLabel, bool english);

} // namespace quorvex::update
