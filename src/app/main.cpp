#include "settings/CommandLine.h"
#include "ui/widgets/Palette.h"
#include "ui/window/StartUp.h"

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

namespace {

// Qt aborts with a core dump when no display can be reached; say plainly what is missing instead.
bool displayAvailable() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true; // offscreen, vnc, ... : the caller chose a platform that needs no display
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty()) return true;
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) return false;
    // A local display ":N" lives behind /tmp/.X11-unix/XN; a stale DISPLAY would make Qt abort.
    const auto local = QRegularExpression(QStringLiteral("^:(\\d+)(\\.\\d+)?$")).match(display);
    if (local.hasMatch()) return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + local.captured(1));
    return true;
}

// A scheduled job (cron, a systemd timer, CI) that runs a replacement and closes needs nobody to
// look at the window: it may run without a display.
bool unattendedRun(int argc, char* argv[]) {
    bool run = false;
    bool close = false;
    for (int i = 1; i < argc; ++i) {
        const QString name = quorvex::settings::parseArgument(QString::fromLocal8Bit(argv[i])).name;
        run = run || name == QLatin1String("-runreplace") || name == QLatin1String("-runqueue");
        close = close || name == QLatin1String("-close");
    }
    return run && close;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!displayAvailable() && unattendedRun(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!displayAvailable()) {
        std::fprintf(
            stderr,
            "quorvex: no graphical display found (DISPLAY and WAYLAND_DISPLAY name no running display).\n"
            "Start it inside a desktop session, or under a virtual display such as "
            "\"xvfb-run build/quorvex\".\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    quorvex::ui::applyDarkStyle(app);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    quorvex::ui::TProgramStart start(arguments);
    start.run();
    // "-close" with a run that ended, or could not start, while the options were processed.
    if (start.closing()) return start.exitCode();
    return app.exec(); // "-close" ends the loop with the run's status
}
