// The file-name tab of a window (offscreen) with a long list.
//
//   bench_filenames [list=100000] [rename files=20000]
//
// 1. Typing into the find box over a list of `list` files: the longest time one keystroke
//    holds the window, and the time from the last keystroke until the grid shows every new name.
// 2. The rename run of `rename files` files through Button27 until the window is back on the
//    Results tab, beside a one-process shell loop that runs `mv` for the same files.
#include "ui/filelist/FileListPanel.h"
#include "ui/filenames/FileNameCommand.h"
#include "ui/filenames/FileNameGrid.h"
#include "ui/filenames/FileNamesPanel.h"
#include "ui/window/MainWindow.h"
#include "platform/DataFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace quorvex;

namespace {

// Writes `count` one-byte files named f0.txt through f<count-1>.txt; a file that cannot be opened
// is skipped.
void makeFiles(const QString& folder, int count) {
    for (int i = 0; i < count; ++i) {
        QFile f(folder + QStringLiteral("/f%1.txt").arg(i));
        if (f.open(QIODevice::WriteOnly)) f.write("x");
    }
}

double previewBench(ui::TForm1& window, int listSize) {
    QStringList paths;
    paths.reserve(listSize);
    // Names are zero-padded to six digits, so i = 42 gives IMG_000042.jpg, and every path contains
    // the typed IMG_.
    for (int i = 0; i < listSize; ++i) paths << QStringLiteral("/home/user/photos/2024/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
    window.fileListPanel()->appendPaths(paths);
    window.tabs()->setCurrentIndex(ui::TForm1::FileNameTab);
    ui::TFileNamesPanel& names = *window.fileNamesPanel();
    names.replaceEdit()->setText(QStringLiteral("foto_<0001>_"));
    names.findEdit()->clear();

    const QString typed = QStringLiteral("IMG_");
    qint64 longestKey = 0;
    QElapsedTimer sinceLast;
    // longestKey holds only the synchronous work done by insert. sinceLast restarts after each
    // key, so after the loop it counts from the last one.
    for (const QChar c : typed) {
        QElapsedTimer key;
        key.start();
        names.findEdit()->insert(QString(c));
        longestKey = std::max(longestKey, key.nsecsElapsed());
        sinceLast.start();
        // About the pace of fast typing.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 40) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    while (names.model()->rowCount() != listSize || names.previewPending()) QApplication::processEvents(QEventLoop::AllEvents, 1);
    // This is reached only once the model has one row per listed file and no preview is pending,
    // so shown is the time from the last key until then.
    const double shown = sinceLast.nsecsElapsed() / 1e6;
    // repaint paints synchronously, so `painted` adds one full paint of the grid.
    names.grid()->repaint();
    const double painted = sinceLast.nsecsElapsed() / 1e6;
    std::printf("preview of %d names: longest keystroke %.2f ms; grid filled %.1f ms and painted %.1f ms after the last key"
                " (typing pauses 40 ms between keys)\n",
                listSize, longestKey / 1e6, shown, painted);
    // Column 1 of the first row holds that file's new name.
    std::printf("  first new name: %s\n", qPrintable(names.model()->index(0, 1).data().toString()));
    return painted;
}

double renameBench(ui::TForm1& window, int files) {
    QTemporaryDir dir;
    makeFiles(dir.path(), files);
    QStringList paths;
    for (int i = 0; i < files; ++i) paths << dir.path() + QStringLiteral("/f%1.txt").arg(i);
    window.fileListPanel()->clearList();
    window.fileListPanel()->appendPaths(paths);
    window.tabs()->setCurrentIndex(ui::TForm1::FileNameTab);
    ui::TFileNamesPanel& names = *window.fileNamesPanel();
    // Finding f and replacing it with g turns f12.txt into g12.txt, the same names the shell loop
    // below produces.
    names.findEdit()->setText(QStringLiteral("f"));
    names.replaceEdit()->setText(QStringLiteral("g"));
    while (names.previewPending()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Pending events are drained, and sync then flushes the newly written files, so neither lands
    // inside the timed run.
    QApplication::processEvents();
    ::sync();

    bool ended = false;
    // The runFinished signal sets ended, and the loop below polls events until that happens.
    QObject::connect(names.command(), &ui::TFileNameCommand::runFinished, [&ended] { ended = true; });
    QElapsedTimer clock;
    clock.start();
    window.findChild<QPushButton*>(QStringLiteral("Button27"))->click();
    while (!ended) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ours = clock.nsecsElapsed() / 1e6;
    int renamed = 0;
    // Counts the files that now exist under their new g names.
    for (int i = 0; i < files; ++i) renamed += QFile::exists(dir.path() + QStringLiteral("/g%1.txt").arg(i)) ? 1 : 0;

    QTemporaryDir shellDir;
    makeFiles(shellDir.path(), files);
    ::sync();
    QProcess shell;
    shell.setWorkingDirectory(shellDir.path());
    clock.restart();
    // ${f#f} drops the leading f, so f12.txt is moved to g12.txt, with one mv process per file.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("for f in f*.txt; do mv -- \"$f\" \"g${f#f}\"; done")});
    shell.waitForFinished(-1);
    const double mv = clock.nsecsElapsed() / 1e6;
    std::printf("rename of %d files: Button27 run %.0f ms (%d renamed), shell loop of mv %.0f ms, ratio %.3f\n", files, ours,
                renamed, mv, ours / mv);
    // A ratio above 1 means the Button27 run took longer than the shell loop.
    return ours / mv;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is forced, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int listSize = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 20000;
    // The data folder is a temporary directory that is removed when main returns.
    QTemporaryDir data;
    platform::setDataFolder(data.path());
    {
        // Each bench gets its own window in its own scope, so the first window is destroyed before
        // the second is built.
        ui::TForm1 window;
        window.startLayout();
        window.show();
        previewBench(window, listSize);
    }
    {
        ui::TForm1 window;
        window.startLayout();
        window.show();
        renameBench(window, files);
    }
    return 0;
}
