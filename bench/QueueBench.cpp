// A queue of 1,000 rows against a queue of one row, over the corpus bench_run uses (~200 MB, a
// few thousand files in mixed encodings), beside `sed -i` running the same 1,000 rows as 1,000
// expressions. The first row replaces the corpus needle; of the other 999 plain rows (words and
// phrases of the kind people keep in a queue) five occur in some of the files and the rest in
// none. Every measured run starts from a fresh copy of the corpus and a `sync`.
//
//   bench_queue [runs=3] [files=3000] [total MB=200] [sed runs=runs] [case-insensitive: 0/1]
//
// Prints the median of each and the ratio of the 1,000-row run to the one-row run.
#include "BenchCorpus.h"
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

using namespace quorvex;
using namespace quorvex::engine;
using namespace quorvex::bench;

namespace {

// The needle's row, then rows that occur in some files, then rows that occur in none.
QList<QueueItem> queueRows(int count) {
    QList<QueueItem> rows;
    rows.append({QString::fromUtf8(kNeedle), QStringLiteral("špendlík"), {}});
    // Four words of the corpus in a row: each found in a few percent of the files.
    const char* const occurring[][2] = {
        {"the quick brown fox", "a slow red hen"},
        {"kůň pěl ďábelské ódy", "kůň zpíval andělské písně"},
        {"text soubor nahrazení řádek", "obsah souboru"},
        {"okno hledat seno kupka", "okno najít slámu"},
        {"jumps over the lazy", "skáče přes líného"},
    };
    for (const auto& [find, replace] : occurring)
        rows.append({QString::fromUtf8(find), QString::fromUtf8(replace), {}});

    static const char* const words[] = {
        "faktura",    "objednávka", "zákazník",  "smlouva",    "dodavatel", "příloha",   "termín",     "cena",
        "sleva",      "záruka",     "reklamace", "doprava",    "sklad",     "účet",      "platba",     "splatnost",
        "adresa",     "telefon",    "e-mail",    "podpis",     "razítko",   "dodací",    "list",       "číslo",
        "invoice",    "customer",   "contract",  "supplier",   "delivery",  "warranty",  "discount",   "payment",
        "address",    "signature",  "warehouse", "shipment",   "order",     "receipt",   "balance",    "account",
        "Praha",      "Brno",       "Ostrava",   "Plzeň",      "Olomouc",   "Liberec",   "Zlín",       "Jihlava",
        "společnost", "s.r.o.",     "a.s.",      "IČO",        "DIČ",       "jednatel",  "ředitel",    "oddělení",
        "Copyright",  "Version",    "Release",   "Build",      "Revision",  "Author",    "License",    "Company"};
    const int wordCount = static_cast<int>(std::size(words));
    QRandomGenerator rng(7);
    QSet<QString> seen;
    while (rows.size() < count) {
        QString find;
        const int n = 1 + static_cast<int>(rng.bounded(3));
        for (int k = 0; k < n; ++k) {
            if (k > 0)
                find += u' ';
            find += QString::fromUtf8(words[rng.bounded(wordCount)]);
        }
        if (rng.bounded(4) == 0)
            find += QStringLiteral(" %1").arg(rng.bounded(2000, 2030));
        if (seen.contains(find))
            continue;
        seen.insert(find);
        rows.append({find, find.toUpper(), {}});
    }
    return rows;
}

// s/…/…/g with the find text as a basic regular expression matching itself.
QString sedExpression(const QueueItem& row, bool ignoreCase) {
    auto escaped = [](const QString& text, const QString& special) {
        QString out;
        for (QChar c : text) {
            if (special.contains(c))
                out += u'\\';
            out += c;
        }
        return out;
    };
    return QStringLiteral("s/") + escaped(row.find, QStringLiteral("\\/.*[]^$")) + u'/' +
           escaped(row.replace, QStringLiteral("\\/&")) + (ignoreCase ? QStringLiteral("/gI") : QStringLiteral("/g"));
}

QString shellQuoted(const QString& text) {
    QString out = text;
    out.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + out + u'\'';
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
    int changed = 0; // files written
};

Timing runQueue(const QStringList& files, const QList<QueueItem>& rows, bool ignoreCase) {
    ReplaceOptions o;
    o.tab = RunTab::Queue;
    o.caseSensitive = !ignoreCase;
    o.logging = true;
    o.files = files;
    RecordingRunHost host;
    host.queue = rows;
    Tnahraz worker(o, host);
    QElapsedTimer t;
    const double cpu = cpuSeconds();
    t.start();
    worker.start();
    worker.wait();
    Timing timing{t.nsecsElapsed() / 1e9, cpuSeconds() - cpu, 0};
    for (const ResultRow& row : host.rows())
        timing.changed += row.status == QLatin1String("OK") ? 1 : 0;
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 3;
    const int fileCount = argc > 2 ? atoi(argv[2]) : 3000;
    const qint64 totalMb = argc > 3 ? atoll(argv[3]) : 200;
    const int sedRuns = argc > 4 ? atoi(argv[4]) : runs;
    const bool ignoreCase = argc > 5 && atoi(argv[5]) != 0;
    const QString base = baseDir();
    const QString master = base + QStringLiteral("/run-master-%1-%2").arg(fileCount).arg(totalMb);
    const QString work = base + "/queue-work";
    platform::setDataFolder(base + "/data");
    platform::ensureDataFolder();
    buildCorpus(master, fileCount, totalMb * 1000 * 1000);
    const QStringList masterFiles = listFiles(master);
    const double mb = totalSize(masterFiles) / 1e6;

    const QList<QueueItem> rows = queueRows(1000);
    QString sed = QStringLiteral("sed -i");
    for (const QueueItem& row : rows)
        sed += QStringLiteral(" -e ") + shellQuoted(sedExpression(row, ignoreCase));

    std::printf("corpus: %lld files, %.1f MB; queue of %lld rows, %s; medians of %d runs (sed: %d)\n",
                static_cast<long long>(masterFiles.size()), mb, static_cast<long long>(rows.size()),
                ignoreCase ? "case-insensitive" : "case-sensitive", runs, sedRuns);
    std::fflush(stdout);
    std::vector<double> one, many, peer;
    for (int r = 0; r < runs; ++r) {
        freshCopy(master, work);
        const Timing a = runQueue(listFiles(work), rows.first(1), ignoreCase);
        freshCopy(master, work);
        const Timing b = runQueue(listFiles(work), rows, ignoreCase);
        one.push_back(a.wall);
        many.push_back(b.wall);
        std::printf("  run %d: one row %.3f s (CPU %.3f s, %d files changed), %lld rows %.3f s (CPU %.3f s, %d files "
                    "changed)\n",
                    r + 1, a.wall, a.cpu, a.changed, static_cast<long long>(rows.size()), b.wall, b.cpu, b.changed);
        std::fflush(stdout);
    }
    for (int r = 0; r < sedRuns; ++r) {
        freshCopy(master, work);
        peer.push_back(runShell(QStringLiteral("cd '%1' && find . -type f -print0 | xargs -0 %2 >/dev/null").arg(work, sed)));
        std::printf("  sed run %d: %.3f s\n", r + 1, peer.back());
        std::fflush(stdout);
    }
    const double oneMedian = median(one);
    const double manyMedian = median(many);
    std::printf("queue of 1 row:      %8.3f s  %7.1f MB/s\n", oneMedian, mb / oneMedian);
    std::printf("queue of %lld rows:  %8.3f s  %7.1f MB/s\n", static_cast<long long>(rows.size()), manyMedian,
                mb / manyMedian);
    if (!peer.empty())
        std::printf("sed -i, %lld -e:     %8.3f s\n", static_cast<long long>(rows.size()), median(peer));
    std::printf("ratio %lld rows / 1 row: %.2fx\n", static_cast<long long>(rows.size()), manyMedian / oneMedian);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of this process: %.1f MB\n", usage.ru_maxrss / 1024.0);
    QDir(work).removeRecursively();
    return 0;
}
