// Whole-run throughput of the replacement worker over a generated corpus (~200 MB, a few thousand
// files in mixed encodings with a known needle), beside `sed -i` doing the same replacement on a
// fresh copy of the same corpus in the same session. Every measured run starts from a fresh copy
// and a `sync`, so both tools find the same files and the same page cache state.
//
//   bench_run [runs=5] [files=3000] [total MB=200] [mode filter]
//
// The mode "command line" starts the program itself (offscreen) with "-cfgpath -loadfiles
// -replace -replacewith -runreplace -close", so its time includes start-up, the settings, loading
// the saved list, the window's Results table and the end of the program.
//
// The corpus lives in $QUORVEX_BENCH_DIR/run-master (default /tmp/quorvex-bench-corpus).
#include "BenchCorpus.h"
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"
#include "encoding/TextEncoding.h"
#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace quorvex;
using namespace quorvex::engine;
using namespace quorvex::bench;

namespace {

double runQuorvex(const ReplaceOptions& o, bool wholeLineWithBreak) {
    RecordingRunHost host;
    host.parameters.includeLineBreak = wholeLineWithBreak;
    Tnahraz worker(o, host);
    QElapsedTimer t;
    t.start();
    worker.start();
    worker.wait();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 5;
    const int fileCount = argc > 2 ? atoi(argv[2]) : 3000;
    const qint64 totalMb = argc > 3 ? atoll(argv[3]) : 200;
    const QString filter = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const QString base = baseDir();
    const QString master = base + QStringLiteral("/run-master-%1-%2").arg(fileCount).arg(totalMb);
    const QString work = base + "/run-work";
    platform::setDataFolder(base + "/data");
    platform::ensureDataFolder();
    buildCorpus(master, fileCount, totalMb * 1000 * 1000);
    const QStringList masterFiles = listFiles(master);
    const double mb = totalSize(masterFiles) / 1e6;
    std::printf("corpus: %lld files, %.1f MB (50%% UTF-8, 25%% ANSI, 15%% UTF-8 BOM, 10%% UTF-16 LE); %d runs each, "
                "medians\n",
                static_cast<long long>(masterFiles.size()), mb, runs);

    struct Mode {
        const char* name;
        const char* needle;
        bool caseSensitive;
        bool onlyShow;
        const char* sed; // the same work for sed (or grep for counting only)
        int kind = 0;    // a special definition: the needle holds its marker
        bool wholeLineWithBreak = false;
        bool program = false; // the whole program from its command line
    };
    const Mode modes[] = {
        {"replace all, case-sensitive", kNeedle, true, false, "sed -i 's/jehla/špendlík/g'"},
        {"replace all, case-insensitive", kNeedle, false, false, "sed -i 's/jehla/špendlík/gI'"},
        {"only show (count)", kNeedle, true, true, "grep -c jehla"},
        {"only show, case-insensitive", kNeedle, false, true, "grep -ci jehla"},
        {"nothing matches", "qqqzzz", true, false, "sed -i 's/qqqzzz/špendlík/g'"},
        {"regular expression", "jeh[a-z]+»", true, false, "sed -E -i 's/jeh[a-z]+/špendlík/g'", 8},
        {"delete lines holding the text", "jehla»", true, false, "sed -i '/jehla/d'", 4, true},
        {"command line, replace all", kNeedle, true, false, "sed -i 's/jehla/špendlík/g'", 0, false, true},
    };
    std::printf("%-32s %10s %10s %10s | %-34s %10s  %s\n", "mode", "quorvex s", "MB/s", "files/s", "peer", "peer s",
                "ratio");
    for (const Mode& m : modes) {
        if (!QString::fromUtf8(m.name).contains(filter))
            continue;
        std::vector<double> ours, theirs;
        for (int r = 0; r < runs; ++r) {
            freshCopy(master, work);
            ReplaceOptions o;
            o.findText = QString::fromUtf8(m.needle);
            o.replaceText = QStringLiteral("špendlík");
            o.caseSensitive = m.caseSensitive;
            o.onlyShow = m.onlyShow;
            o.logging = true;
            o.files = listFiles(work);
            if (m.kind != 0) {
                o.special = {m.kind, static_cast<int>(o.findText.indexOf(QChar(0xBB))) + 1};
                o.replaceText = m.wholeLineWithBreak ? QString() : o.replaceText;
            }
            ours.push_back(m.program ? runProgram(QStringLiteral(QUORVEX_PROGRAM), base + "/data", o.files) : runQuorvex(o, m.wholeLineWithBreak));

            freshCopy(master, work);
            theirs.push_back(runShell(QStringLiteral("cd '%1' && find . -type f -print0 | xargs -0 %2 >/dev/null")
                                          .arg(work, QString::fromUtf8(m.sed))));
        }
        const double q = median(ours), s = median(theirs);
        std::printf("%-32s %10.3f %10.1f %10.0f | %-34s %10.3f  %.2fx\n", m.name, q, mb / q, masterFiles.size() / q,
                    m.sed, s, s / q);
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of this process: %.1f MB\n", usage.ru_maxrss / 1024.0);
    QDir(work).removeRecursively();
    return 0;
}
