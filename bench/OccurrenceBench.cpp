// The occurrence search over the corpus bench_run uses (~200 MB, a few thousand files in mixed
// encodings with a known needle), with a limit high enough to list every find: case-sensitive
// and case-insensitive, each with encoding detection and with "načíst v UTF-8N". `grep -rn` and,
// where installed, `rg -n -j1` search the same files in the same run. The files are only read.
//
//   bench_occurrences [runs=3] [files=3000] [total MB=200]
//
// Then the grid of the real window (offscreen) gets 100,000 rows of finds and is scrolled through
// page by page: time per repaint and the program's peak resident memory.
//
// Output goes through a pipe: GNU grep writing straight to /dev/null stops at each file's first
// match, which would not be the same work.
// Prints the median of each: seconds, MB/s, finds and finds/s, and the ratio to grep.
#include "BenchCorpus.h"
#include "occurrences/Tvyskyt.h"
#include "ui/occurrences/OccurrenceGrid.h"
#include "ui/occurrences/OccurrencesPanel.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cstdio>
#include <sys/resource.h>

using namespace quorvex;
using namespace quorvex::occurrences;
using namespace quorvex::bench;

namespace {

class CountingHost : public OccurrenceHost {
public:
    void log(const LocalText&, bool) override {}
    void progress(int, const LocalText&) override {}
    void rows(const QList<OccurrenceRow>& batch) override {
        rowCount += batch.size();
        if (keep) kept += batch;
    }
    bool keep = false;
    QList<OccurrenceRow> kept;
    void ended(const OccurrenceSummary& s) override { summary = s; }
    qsizetype rowCount = 0;
    OccurrenceSummary summary;
};

struct Result {
    double seconds = 0;
    qsizetype finds = 0;
    int unreadable = 0;
};

Result search(const QStringList& files, bool caseSensitive, bool utf8n) {
    OccurrenceOptions o;
    o.searchText = QString::fromUtf8(kNeedle);
    o.caseSensitive = caseSensitive;
    o.readUtf8N = utf8n;
    o.limit = std::numeric_limits<int>::max();
    CountingHost host;
    QElapsedTimer t;
    t.start();
    Tvyskyt worker(files, o, host);
    worker.searchAll();
    Result r;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.finds = host.rowCount;
    r.unreadable = int(host.summary.unreadable.count(QLatin1Char(' ')));
    return r;
}

// 100,000 rows in the window's grid, then a scroll through them a page at a time.
void gridCheck(const QStringList& files) {
    OccurrenceOptions o;
    o.searchText = QString::fromUtf8(kNeedle);
    o.caseSensitive = false;
    o.limit = 100000;
    CountingHost host;
    host.keep = true;
    Tvyskyt worker(files, o, host);
    worker.searchAll();

    ui::TForm1 window;
    window.startLayout();
    window.resize(1000, 800);
    window.show();
    window.showTab(ui::TForm1::OccurrenceTab);
    ui::TOccurrencesPanel* panel = window.occurrencesPanel();
    QElapsedTimer t;
    t.start();
    for (qsizetype i = 0; i < host.kept.size(); i += 500) panel->model()->append(host.kept.mid(i, 500));
    QTableView* grid = panel->grid();
    grid->show();
    const double fill = t.nsecsElapsed() / 1e6;
    QScrollBar* bar = grid->verticalScrollBar();
    int frames = 0;
    t.restart();
    for (int v = 0; v <= bar->maximum() && frames < 2000; v += std::max(1, bar->pageStep()) * (bar->maximum() / 2000 / std::max(1, bar->pageStep()) + 1)) {
        bar->setValue(v);
        (void)grid->viewport()->grab(); // paints the visible rows, as a screen update would
        ++frames;
    }
    const double perFrame = t.nsecsElapsed() / 1e6 / std::max(1, frames);
    std::printf("grid: %lld rows filled in %.0f ms; %d scroll repaints, %.2f ms each\n",
                static_cast<long long>(panel->model()->rowCount()), fill, frames, perFrame);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 3;
    const int fileCount = argc > 2 ? atoi(argv[2]) : 3000;
    const qint64 totalMb = argc > 3 ? atoll(argv[3]) : 200;
    const QString master = baseDir() + QStringLiteral("/run-master-%1-%2").arg(fileCount).arg(totalMb);
    buildCorpus(master, fileCount, totalMb * 1000 * 1000);
    const QStringList files = listFiles(master);
    const double mb = totalSize(files) / 1e6;
    std::printf("corpus: %lld files, %.1f MB, needle \"%s\"\n", static_cast<long long>(files.size()), mb, kNeedle);

    // Warm the page cache once, as the peers below get it warm too.
    runShell(QStringLiteral("cat -- '%1'/* > /dev/null 2>&1; find '%1' -type f -print0 | xargs -0 cat > /dev/null").arg(master));

    struct Config {
        const char* name;
        bool caseSensitive;
        bool utf8n;
    };
    const Config configs[] = {{"case-sensitive, detection", true, false},
                              {"case-insensitive, detection", false, false},
                              {"case-sensitive, UTF-8N", true, true},
                              {"case-insensitive, UTF-8N", false, true}};
    std::vector<double> grepTimes;
    for (int i = 0; i < runs; ++i)
        grepTimes.push_back(runShell(QStringLiteral("grep -rn -- '%1' '%2' | cat > /dev/null").arg(QLatin1String(kNeedle), master)));
    const double grep = median(grepTimes);
    std::printf("%-32s %8.3f s %8.1f MB/s\n", "grep -rn", grep, mb / grep);
    std::vector<double> grepiTimes;
    for (int i = 0; i < runs; ++i)
        grepiTimes.push_back(runShell(QStringLiteral("grep -rni -- '%1' '%2' | cat > /dev/null").arg(QLatin1String(kNeedle), master)));
    const double grepi = median(grepiTimes);
    std::printf("%-32s %8.3f s %8.1f MB/s\n", "grep -rni", grepi, mb / grepi);
    if (!QStandardPaths::findExecutable(QStringLiteral("rg")).isEmpty()) {
        std::vector<double> rg;
        for (int i = 0; i < runs; ++i)
            rg.push_back(runShell(QStringLiteral("rg -n -j1 -- '%1' '%2' | cat > /dev/null").arg(QLatin1String(kNeedle), master)));
        std::printf("%-32s %8.3f s %8.1f MB/s\n", "rg -n -j1", median(rg), mb / median(rg));
    } else {
        std::printf("rg (ripgrep) is not installed: not measured\n");
    }

    for (const Config& c : configs) {
        std::vector<double> times;
        Result last;
        for (int i = 0; i < runs; ++i) {
            last = search(files, c.caseSensitive, c.utf8n);
            times.push_back(last.seconds);
        }
        const double s = median(times);
        std::printf("%-32s %8.3f s %8.1f MB/s %9lld finds %11.0f finds/s  %.2fx grep -rn%s  (%d unreadable)\n", c.name, s,
                    mb / s, static_cast<long long>(last.finds), last.finds / s, s / (c.caseSensitive ? grep : grepi),
                    c.caseSensitive ? "" : "i", last.unreadable);
    }
    gridCheck(files);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
