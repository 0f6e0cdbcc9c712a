// The whole program from its command line beside the usual shell tools, on fresh copies of the
// same corpus, alternating who goes first, with `sync` between runs:
//   - bench_run's corpus (2,000 files, 200 MB, mixed encodings): the program, `sed -i`, `sd`
//     (apt-get install sd), and `grep -rlZ | xargs -0 sed -i` (only the files with a hit);
//   - 20,000 files of about 4 KB: the program and `sed -i`;
//   - the program held to one core and to two (`taskset`).
//
//   bench_scale [runs=5] [filter]
#include "BenchCorpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace quorvex::bench;

namespace {

struct Contender {
    QString name;
    std::function<double(const QString& work)> run;
};

// Runs every contender `runs` times on a fresh copy of `master`, starting each round with the
// next contender, and returns the medians by name.
std::map<QString, double> measure(const QString& master, const QString& work, const std::vector<Contender>& contenders,
                                  int runs) {
    std::map<QString, std::vector<double>> times;
    for (int r = 0; r < runs; ++r) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            const Contender& c = contenders[(i + static_cast<std::size_t>(r)) % contenders.size()];
            freshCopy(master, work);
            times[c.name].push_back(c.run(work));
        }
    }
    std::map<QString, double> medians;
    for (auto& [name, values] : times)
        medians[name] = median(values);
    return medians;
}

QString shellIn(const QString& work, const QString& command) {
    return QStringLiteral("cd '%1' && %2 >/dev/null").arg(work, command);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 5;
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString program = QStringLiteral(QUORVEX_PROGRAM);
    const QString base = baseDir();
    const QString data = base + "/scale-data";
    const QString work = base + "/scale-work";
    const bool haveSd = !QStandardPaths::findExecutable(QStringLiteral("sd")).isEmpty();
    std::printf("cores: %d; %d runs each, medians; ratio = peer time / program time\n", QThread::idealThreadCount(),
                runs);

    auto programOn = [&](const QStringList& prefix) {
        return [&, prefix](const QString& w) { return runProgram(program, data, listFiles(w), prefix); };
    };
    const QString sedAll = QStringLiteral("find . -type f -print0 | xargs -0 sed -i 's/jehla/špendlík/g'");

    if (QStringLiteral("corpus").contains(filter) || filter.isEmpty()) {
        const QString master = base + "/run-master-2000-200";
        buildCorpus(master, 2000, 200LL * 1000 * 1000);
        std::vector<Contender> contenders = {
            {"program", programOn({})},
            {"sed -i", [&](const QString& w) { return runShell(shellIn(w, sedAll)); }},
            {"grep -l | xargs sed -i",
             [&](const QString& w) {
                 return runShell(shellIn(w, "grep -rlZ jehla . | xargs -0 -r sed -i 's/jehla/špendlík/g'"));
             }},
        };
        if (haveSd)
            contenders.push_back({"sd", [&](const QString& w) {
                                      return runShell(shellIn(w, "find . -type f -print0 | xargs -0 sd jehla špendlík"));
                                  }});
        const auto m = measure(master, work, contenders, runs);
        std::printf("\n2,000 files, 200 MB, mixed encodings\n");
        for (const auto& [name, seconds] : m)
            std::printf("  %-26s %8.3f s   ratio %.2f\n", qPrintable(name), seconds, seconds / m.at("program"));
        if (!haveSd)
            std::printf("  sd is not installed (apt-get install sd)\n");
        std::fflush(stdout);
    }

    if (QStringLiteral("small").contains(filter) || filter.isEmpty()) {
        const QString master = base + "/run-master-20000-80";
        buildCorpus(master, 20000, 80LL * 1000 * 1000);
        const auto m = measure(master, work,
                               {{"program", programOn({})},
                                {"sed -i", [&](const QString& w) { return runShell(shellIn(w, sedAll)); }}},
                               runs);
        std::printf("\n20,000 files of about 4 KB\n");
        for (const auto& [name, seconds] : m)
            std::printf("  %-26s %8.3f s   ratio %.2f\n", qPrintable(name), seconds, seconds / m.at("program"));
        std::fflush(stdout);
    }

    if (QStringLiteral("cores").contains(filter) || filter.isEmpty()) {
        const QString master = base + "/run-master-2000-200";
        buildCorpus(master, 2000, 200LL * 1000 * 1000);
        const auto m = measure(master, work,
                               {{"program, 1 core", programOn({"taskset", "-c", "0"})},
                                {"program, 2 cores", programOn({"taskset", "-c", "0,1"})}},
                               runs);
        std::printf("\ncores (2,000 files, 200 MB)\n");
        for (const auto& [name, seconds] : m)
            std::printf("  %-26s %8.3f s\n", qPrintable(name), seconds);
        std::printf("  scaling 1 -> 2 cores: %.2fx\n", m.at("program, 1 core") / m.at("program, 2 cores"));
    }
    QDir(work).removeRecursively();
    return 0;
}
