// Importing a 10,000-line CSV into the queue tab of a real window (offscreen): the time until
// the window is idle again, and the resident memory afterwards.
#include "platform/DataFolder.h"
#include "ui/queue/QueuePanel.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvex;

namespace {

QString g_csv;

// Resident memory of this process in MB (VmRSS of /proc/self/status).
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void writeCsv(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "find text number " + QByteArray::number(i) + ";\"replace; text\"\" " + QByteArray::number(i) + "\"\r\n";
    file.write(text);
}

void BM_ImportCsv10k(benchmark::State& state) {
    auto window = std::make_unique<ui::TForm1>();
    window->startLayout();
    window->show();
    window->tabs()->setCurrentIndex(ui::TForm1::QueueTab);
    QApplication::processEvents();
    for (auto _ : state) {
        const bool imported = window->queuePanel()->importCsv(g_csv);
        // The window is usable once the events the import left behind are handled.
        QApplication::processEvents();
        benchmark::DoNotOptimize(imported);
    }
    state.counters["rows"] = window->queuePanel()->rowCount();
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_ImportCsv10k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::setDataFolder(dir.filePath(QStringLiteral("data")));
    g_csv = dir.filePath(QStringLiteral("10k.csv"));
    writeCsv(g_csv, 10000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
