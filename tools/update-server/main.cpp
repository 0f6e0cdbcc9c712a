// qx_update_server: serves the update check, the latest version and its change list from a
// release folder. See UpdateServer.h for the folder and the routes.
#include "UpdateServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Parses the options, checks them, and starts the server. Usage errors exit with 2, a failure to
// listen exits with 1, and otherwise the event loop's result is returned.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qx_update_server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference update server for Quorvex"));
    parser.addHelpOption();
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("The release folder."), QStringLiteral("folder"));
    const QCommandLineOption address(QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (default 8080; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("PEM certificate: serve https."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("PEM private key (RSA) of the certificate."),
                                 QStringLiteral("file"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Append access lines to this file (default: stderr)."),
                                 QStringLiteral("file"));
    parser.addOptions({root, address, port, cert, key, log});
    // Handles --help and rejects unknown options itself, exiting before the checks below.
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(root)) {
        err << "qx_update_server: --root is required\n";
        return 2;
    }
    // Either both the certificate and the key are given, or neither; either file alone is refused.
    if (parser.isSet(cert) != parser.isSet(key)) {
        err << "qx_update_server: --cert and --key go together\n";
        return 2;
    }
    UpdateServer server(parser.value(root));
    if (parser.isSet(log)) server.setAccessLog(parser.value(log));
    QString error;
    // A text that does not parse as an address gives a null QHostAddress and exit code 2, before
    // any socket is opened.
    const QHostAddress host(parser.value(address));
    if (host.isNull()) {
        err << "qx_update_server: not an address: " << parser.value(address) << "\n";
        return 2;
    }
    // A non-numeric port converts to 0, which lets the system choose a free one.
    if (!server.listen(host, quint16(parser.value(port).toUInt()), &error, parser.value(cert), parser.value(key))) {
        err << "qx_update_server: " << error << "\n";
        return 1;
    }
    // Printed only after listening succeeds, so server.port() shows the port actually bound,
    // including one the system chose for 0.
    QTextStream(stdout) << "listening on " << host.toString() << ':' << server.port()
                        << (parser.isSet(cert) ? " (https)" : " (http)") << Qt::endl;
    // Serves until the process is stopped; each request is handled inside this loop.
    return app.exec();
}
