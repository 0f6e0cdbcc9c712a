/*
 * Tests the update check in layers. The pure rules come first: how a server reply is classified,
 * how the request form and the shown version are built, where the endpoints come from, and which
 * addresses may be used. Then whole checks run through runCheck against servers on loopback.
 * ReleaseServer answers like the real service and writes an access log into its folder.
 * CannedServer sends fixed bytes and counts connections. RecordingCheckHost keeps every callback
 * as a string in calls, so a test can assert both the outcome and the order of the callbacks.
 */
#include "UpdateFixtures.h"

#include "support/EnvScope.h"
#include "update/CheckReply.h"
#include "update/HttpAttempt.h"
#include "update/UpdateEndpoints.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::test;
using Kind = update::CheckReply::Kind;

TEST(CheckReply, GrammarIsExact) {
    // Each case pairs a raw reply body with the kind and version expected; the version is empty
    // for every reply that is not a new version.
    struct Case {
        const char* body;
        Kind kind;
        const char* version;
    } cases[] = {
        {"getNewVer:5.4 64bit", Kind::NewVersion, "5.4 64bit"},
        {"getNewVer:5.4getNewVer: 64bit", Kind::NewVersion, "5.4 64bit"}, // every marker goes
        {"getNewVer: 5.4\n", Kind::NewVersion, " 5.4\n"},                 // nothing else is trimmed
        {"getNewVer:", Kind::NewVersion, ""},
        {"0", Kind::UpToDate, ""},
        {"GETNEWVER:5.4", Kind::Failed, ""},
        {"getnewver:5.4", Kind::Failed, ""},
        {" 0", Kind::Failed, ""},
        {"0\n", Kind::Failed, ""},
        {"00", Kind::Failed, ""},
        {"", Kind::Failed, ""},
        {"<html>error</html>", Kind::Failed, ""},
        {"xgetNewVer:5.4", Kind::Failed, ""},
    };
    // Only an exact "0" is up to date, and only a body starting with the case-sensitive
    // "getNewVer:" is a new version; every occurrence of that marker is then cut out, so
    // "5.4getNewVer: 64bit" gives "5.4 64bit". Anything else, including a leading space or a
    // trailing newline, is Failed.
    for (const Case& c : cases) {
        const update::CheckReply reply = update::classifyCheckReply(QString::fromUtf8(c.body));
        EXPECT_EQ(reply.kind, c.kind) << c.body;
        EXPECT_EQ(reply.version, QString::fromUtf8(c.version)) << c.body;
    }
}

TEST(CheckReply, FormFieldsInOrderAndEncoded) {
    // Trace for the first form: 17 gives m1=17, true gives cf=-1, false gives sf=0, 765 gives
    // wi=765, and "en" gives lang=en, always in that order after checkForUpdate.
    const update::CheckFacts facts{17, true, false, 765, QStringLiteral("en")};
    EXPECT_EQ(update::checkForm(QStringLiteral("5.3 64bit"), facts),
              QByteArray("checkForUpdate=5.3%2064bit&m1=17&cf=-1&sf=0&wi=765&lang=en"));
    const update::CheckFacts other{0, false, true, 1024, QStringLiteral("cs")};
    // The version is percent-encoded, so a space, "&" and "=" cannot break the form: a space
    // becomes %20, & becomes %26, = becomes %3D, and ř becomes its UTF-8 bytes %C5%99.
    EXPECT_EQ(update::checkForm(QString::fromUtf8("5.3 beta&x=ř"), other),
              QByteArray("checkForUpdate=5.3%20beta%26x%3D%C5%99&m1=0&cf=0&sf=-1&wi=1024&lang=cs"));
}

TEST(CheckReply, ShownVersionIsOnePlainCappedLine) {
    EXPECT_EQ(update::shownVersion(QStringLiteral("5.4 64bit")), QStringLiteral("5.4 64bit"));
    // A line break becomes U+FFFD (bytes EF BF BD) so the result stays on one line, while markup
    // such as <b> is kept as text.
    EXPECT_EQ(update::shownVersion(QStringLiteral("5.4\n<b>x</b>")), QString::fromUtf8("5.4\xEF\xBF\xBD<b>x</b>"));
    // A 500-character version is cut to exactly kShownVersionLength.
    EXPECT_EQ(update::shownVersion(QString(500, QLatin1Char('9'))).size(), update::kShownVersionLength);
}

TEST(UpdateEndpoints, ReadFromConfigAndEnvironment) {
    TempDir dir;
    // Keys are matched regardless of case, lines end in CRLF, and the "#" line is passed over.
    const QString cfg = dir.write("qx.cfg", "# header\r\nUPDATE_URL=https://updates.example.org/some/path?q=1\r\n"
                                            "update_url_fallback=https://mirror.example.net:8443/\r\n"
                                            "update_web_url=https://www.example.org\r\n");
    {
        // Both override variables are unset for this block, so only the config file counts.
        EnvScope a("QUORVEX_UPDATE_URL", nullptr), b("QUORVEX_UPDATE_URL_FALLBACK", nullptr);
        const update::UpdateEndpoints e = update::readUpdateEndpoints(cfg);
        // The check address keeps the scheme and host, drops the configured path and query, and
        // appends /quorvex/; the fallback is used as given, port included.
        EXPECT_EQ(update::checkAddress(e.primary).toString(), QStringLiteral("https://updates.example.org/quorvex/"));
        EXPECT_EQ(update::fallbackCheckAddress(e.fallback).toString(), QStringLiteral("https://mirror.example.net:8443/"));
        EXPECT_EQ(update::downloadAddress(e.primary, QStringLiteral("5.3 64bit")).toEncoded(),
                  QByteArray("https://updates.example.org/quorvex/?DownloadLatestVersion=5.3%2064bit"));
        EXPECT_EQ(update::fallbackDownloadAddress(e.fallback, QStringLiteral("5.3 64bit")).toEncoded(),
                  QByteArray("https://mirror.example.net:8443/?DownloadLatestVersion=5.3%2064bit"));
        EXPECT_EQ(update::changelogAddress(e.primary).toString(), QStringLiteral("https://updates.example.org/quorvex/whatsnew.txt"));
        // The dot in the version becomes "_" (5.3 gives 5_3), and lang=en is added only when the
        // last argument is true.
        EXPECT_EQ(update::webPageAddress(e.web, QStringLiteral("5.3 64bit"), true).toString(),
                  QStringLiteral("https://www.example.org/quorvex/index.php?ver=5_3 64bit&lang=en"));
        EXPECT_EQ(update::webPageAddress(e.web, QStringLiteral("5.3 64bit"), false).toString(),
                  QStringLiteral("https://www.example.org/quorvex/index.php?ver=5_3 64bit"));
    }
    {
        // The environment overrides the config for each key on its own; the empty fallback value
        // removes that endpoint instead of falling back to the file.
        EnvScope a("QUORVEX_UPDATE_URL", "http://127.0.0.1:9"), b("QUORVEX_UPDATE_URL_FALLBACK", "");
        const update::UpdateEndpoints e = update::readUpdateEndpoints(cfg);
        EXPECT_EQ(e.primary.toString(), QStringLiteral("http://127.0.0.1:9"));
        EXPECT_TRUE(e.fallback.isEmpty()); // an empty override switches the key off
    }
    {
        EnvScope a("QUORVEX_UPDATE_URL", nullptr), b("QUORVEX_UPDATE_URL_FALLBACK", nullptr);
        // A missing file, or a value that is not an address, yields no endpoint at all.
        EXPECT_FALSE(update::readUpdateEndpoints(dir.file("none.cfg")).any());
        EXPECT_FALSE(update::readUpdateEndpoints(dir.write("bad.cfg", "update_url=not an address\r\n")).any());
    }
}

TEST(UpdateEndpoints, PlainHttpOnlyOnLoopback) {
    // https is accepted for any host; plain http only for loopback, meaning the whole 127.x.x.x
    // range, localhost and [::1]. A LAN address or any other scheme is refused, whether
    // endpointBase already returns empty or endpointAllowed says no.
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://updates.example.org", true}, {"http://updates.example.org", false}, {"http://192.168.1.5", false},
        {"http://127.0.0.1:8080", true},       {"http://127.7.0.1", true},            {"http://localhost:1", true},
        {"http://[::1]:80", true},             {"ftp://example.org", false},
    };
    for (const auto& c : cases) {
        const QUrl base = update::endpointBase(QString::fromLatin1(c.address));
        EXPECT_EQ(!base.isEmpty() && update::endpointAllowed(base), c.allowed) << c.address;
    }
}

TEST(UpdateServerRules, OlderVersionComparesNumbers) {
    // Versions compare by number per component, so 5.10 is newer than 5.3 and an extra component
    // (5.3.1) is newer. An equal or unparsable version counts as not older.
    EXPECT_TRUE(UpdateServer::olderVersion("5.3 64bit", "5.4 64bit"));
    EXPECT_TRUE(UpdateServer::olderVersion("5.3 64bit", "5.10 64bit"));
    EXPECT_TRUE(UpdateServer::olderVersion("5.3", "5.3.1"));
    EXPECT_FALSE(UpdateServer::olderVersion("5.3 64bit", "5.3 64bit"));
    EXPECT_FALSE(UpdateServer::olderVersion("5.4 64bit", "5.3 64bit"));
    EXPECT_FALSE(UpdateServer::olderVersion("garbage", "5.4"));
}

// ---- the check against servers on loopback ----

class CheckAgainstServer : public ::testing::Test {
protected:
    RecordingCheckHost host;
};

// No fallback is given, so only the release server is asked.
TEST_F(CheckAgainstServer, UpToDateSendsTheFactsAndAppendsToTheStartLine) {
    ReleaseServer release(QStringLiteral("5.3 64bit"));
    QHash<QString, QString> received;
    QObject::connect(release.server.get(), &UpdateServer::checkReceived, [&](const QHash<QString, QString>& f) { received = f; });
    Kind outcome{};
    runCheck(host, release.base(), QString(), &outcome);
    EXPECT_EQ(outcome, Kind::UpToDate);
    // Up to date gives exactly two callbacks, gather then one log line, with no labels and no
    // show.
    EXPECT_EQ(host.calls, QStringList({"gather", QString::fromUtf8("log:máte aktuální verzi")}));
    EXPECT_EQ(received.value("checkForUpdate"), QStringLiteral("5.3 64bit"));
    EXPECT_EQ(received.value("m1"), QStringLiteral("12"));
    EXPECT_EQ(received.value("cf"), QStringLiteral("-1"));
    EXPECT_EQ(received.value("sf"), QStringLiteral("0"));
    EXPECT_EQ(received.value("wi"), QStringLiteral("765"));
    EXPECT_EQ(received.value("lang"), QStringLiteral("cs"));
    // The server keeps one line per request and none of the fields.
    const QByteArray log = TempDir::read(release.folder.file("access.log"));
    EXPECT_TRUE(log.contains(" POST /quorvex/ 200 1\n")) << log.constData();
    EXPECT_FALSE(log.contains("765"));
}

TEST_F(CheckAgainstServer, NewerVersionSetsLabelsLogsAndShows) {
    ReleaseServer release(QStringLiteral("5.4 64bit"));
    Kind outcome{};
    runCheck(host, release.base(), QString(), &outcome);
    EXPECT_EQ(outcome, Kind::NewVersion);
    // A newer version calls labels, then log, then show, in this order.
    EXPECT_EQ(host.calls, QStringList({"gather", "labels:5.4 64bit", QString::fromUtf8("log:dostupná novější verze 5.4 64bit"),
                                       "show"}));
}

TEST_F(CheckAgainstServer, PrimaryDownFallbackAnswers) {
    ReleaseServer fallback(QStringLiteral("5.3 64bit"));
    Kind outcome{};
    // closedBase() takes no connections, so the check must go on to the fallback. The fallback is
    // asked at its root "/", not under /quorvex/.
    runCheck(host, closedBase(), fallback.base(), &outcome);
    EXPECT_EQ(outcome, Kind::UpToDate);
    EXPECT_EQ(fallback.requests(), 1);
    EXPECT_TRUE(TempDir::read(fallback.folder.file("access.log")).contains(" POST / 200 "));
}

TEST_F(CheckAgainstServer, BothSilentFailWithinTheTimeOuts) {
    // The attempt timeouts are shortened so two silent servers fail quickly. They are put back
    // right after the run, before any assertion, so later tests get the defaults.
    update::setAttemptTimeouts({300, 300});
    CannedServer primary{QByteArray()}, fallback{QByteArray()};
    Kind outcome{};
    const qint64 ms = runCheck(host, primary.base(), fallback.base(), &outcome);
    update::setAttemptTimeouts({});
    EXPECT_EQ(outcome, Kind::Failed);
    EXPECT_EQ(host.calls.last(), QString::fromUtf8("log:neúspěšně"));
    // One connection to each server shows that a silent server is not retried.
    EXPECT_EQ(primary.connections, 1);
    EXPECT_EQ(fallback.connections, 1);
    EXPECT_LT(ms, 3000); // two attempts of at most 0.6 s each, with room for a slow machine
}

// A 500 status whose body is "0" is still up to date, because the body is classified whatever the
// status is; bodies that break the grammar fail under any status.
TEST_F(CheckAgainstServer, MalformedRepliesFailAndAnErrorStatusStillCarriesItsBody) {
    const struct {
        QByteArray response;
        Kind kind;
    } cases[] = {
        {CannedServer::reply(200, "GETNEWVER:5.4"), Kind::Failed},
        {CannedServer::reply(200, " 0"), Kind::Failed},
        {CannedServer::reply(200, "0\r\n"), Kind::Failed},
        {CannedServer::reply(200, ""), Kind::Failed},
        {CannedServer::reply(500, "<html>oops</html>"), Kind::Failed},
        {CannedServer::reply(500, "0"), Kind::UpToDate},
        {"garbage that is no HTTP\r\n\r\n", Kind::Failed},
    };
    for (const auto& c : cases) {
        // Each case gets its own server and host, so neither the connections nor the recorded
        // calls carry over.
        CannedServer server(c.response);
        RecordingCheckHost h;
        Kind outcome{};
        runCheck(h, server.base(), QString(), &outcome);
        EXPECT_EQ(outcome, c.kind) << c.response.constData();
    }
}

TEST_F(CheckAgainstServer, PlainHttpToAnotherHostIsRefusedWithALogLine) {
    ReleaseServer fallback(QStringLiteral("5.3 64bit"));
    Kind outcome{};
    // The plain-http primary is refused before anything is sent, and the loopback fallback then
    // answers.
    runCheck(host, QStringLiteral("http://updates.example.org"), fallback.base(), &outcome);
    EXPECT_EQ(outcome, Kind::UpToDate);
    // Three calls: the refusal line, gather, then the fallback's up-to-date log line.
    ASSERT_EQ(host.calls.size(), 3);
    EXPECT_EQ(host.calls.at(0),
              QString::fromUtf8("log+:adresa aktualizací nepoužívá https, nepoužije se: http://updates.example.org"));
    EXPECT_EQ(host.calls.at(1), QStringLiteral("gather"));
}

// https with a certificate the test makes: trusted it works; not trusted the attempt fails and
// the fallback is asked.
TEST_F(CheckAgainstServer, HttpsWithSelfSignedCertificate) {
    TempDir dir;
    const QString cert = dir.file("cert.pem"), key = dir.file("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                              "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().constData();
    ReleaseServer secure(QStringLiteral("5.4 64bit"), QString(), QByteArray(), cert, key);
    ReleaseServer fallback(QStringLiteral("5.3 64bit"));

    Kind outcome{};
    // The default configuration does not trust the certificate, so the secure attempt fails and
    // the fallback, which holds 5.3, answers.
    runCheck(host, secure.base("https"), fallback.base(), &outcome);
    EXPECT_EQ(outcome, Kind::UpToDate) << "an untrusted certificate must fail the attempt";
    EXPECT_EQ(fallback.requests(), 1);

    // The process-wide default is saved so it can be put back right after the trusting run.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificates(QSslCertificate::fromPath(cert));
    QSslConfiguration::setDefaultConfiguration(trusting);
    // A fresh host, so the calls of the second run are not mixed with the first.
    RecordingCheckHost trustingHost;
    runCheck(trustingHost, secure.base("https"), fallback.base(), &outcome);
    QSslConfiguration::setDefaultConfiguration(saved);
    EXPECT_EQ(outcome, Kind::NewVersion);
    // Still one fallback request: the trusted secure server answered itself, so the fallback was
    // not asked again.
    EXPECT_EQ(fallback.requests(), 1);
}
