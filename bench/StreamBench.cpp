// One huge UTF-8 file replaced by the whole program from its command line (streamed, since the
// file is above the streaming threshold), beside `sed -i` on a fresh copy of the same file, runs
// alternated with a `sync` before each. Prints wall time and peak resident memory of each run and
// checks that both tools leave the same bytes.
//
//   bench_stream [runs=3] [size MB=2048] [ignore case=0]
//
// The file lives in $QUORVEX_BENCH_DIR/stream (default /tmp/quorvex-bench-stream).
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn, so each child inherits this process's environment, including the
// QT_QPA_PLATFORM=offscreen that main sets.
extern char** environ;

namespace {

// The result for one child: wall seconds from spawn until it is reaped, peak resident size from
// wait4, and ok only for a normal exit with code 0.
struct Measured {
    double seconds = 0;
    long maxRssKb = 0;
    bool ok = false;
};

// Runs argv to its end and measures that one child.
Measured runChild(const std::vector<std::string>& args) {
    // The pointers point into the strings of args, which stay alive for the whole synchronous
    // call. The trailing nullptr ends the list as posix_spawn requires.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Measured m;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a full path. On spawn failure m is
    // returned with ok false and zero time.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return m;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    m.seconds = t.nsecsElapsed() / 1e9;
    m.maxRssKb = usage.ru_maxrss;
    // A child killed by a signal fails WIFEXITED and is reported as not ending cleanly.
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// An existing master of the right size is reused. Otherwise it is rebuilt from seed 1, so the same
// size always gives the same bytes.
void makeMaster(const QString& path, qint64 bytes) {
    if (QFile(path).size() == bytes)
        return;
    const char* words[] = {"alpha", "beta", "gamma", "jehla", "špendlík", "žluťoučký", "kůň", "Jehla", "JEHLA"};
    std::mt19937 random(1);
    QByteArray block;
    // Adds lines of 12 words until the block reaches at least 1 MiB (1 << 20 bytes), usually a
    // little over.
    while (block.size() < (1 << 20)) {
        for (int w = 0; w < 12; ++w) {
            block += words[random() % std::size(words)];
            block += w == 11 ? '\n' : ' ';
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The block is repeated, and the last write is cut to the remaining count, so 2048 MB gives
    // exactly 2147483648 bytes.
    for (qint64 written = 0; written < bytes; written += block.size())
        f.write(block.left(static_cast<qsizetype>(std::min<qint64>(block.size(), bytes - written))));
}

QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return hash.result().toHex();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Takes the upper middle for an even count: with 4 sorted values, index 2.
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const qint64 sizeMb = argc > 2 ? std::atoll(argv[2]) : 2048;
    const bool ignoreCase = argc > 3 && std::atoi(argv[3]) != 0;
    // "/stream" is appended only when the environment variable is set; the default path is used as
    // it is.
    const QString dir = qEnvironmentVariable("QUORVEX_BENCH_DIR", QStringLiteral("/tmp/quorvex-bench-stream")) +
                        (qEnvironmentVariableIsSet("QUORVEX_BENCH_DIR") ? QStringLiteral("/stream") : QString());
    QDir().mkpath(dir + "/data");
    const QString master = dir + "/master.txt";
    const QString work = dir + "/work.txt";
    makeMaster(master, sizeMb << 20);

    QFile list(dir + "/data/qxs.dat");
    list.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The list holds one entry, the work file, written with a UTF-8 byte-order mark and a CRLF
    // line end.
    list.write("\xEF\xBB\xBF" + work.toUtf8() + "\r\n");
    list.close();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::vector<double> program, sed;
    QByteArray programDigest, sedDigest;
    for (int run = 0; run < runs; ++run) {
        for (const bool ours : {true, false}) {
            // Each tool gets a fresh copy, and sync flushes the copy's dirty pages so their
            // writeback does not fall inside the timed run.
            QFile::remove(work);
            QFile::copy(master, work);
            ::sync();
            Measured m;
            if (ours) {
                QFile cfg(dir + "/data/qx.cfg");
                cfg.open(QIODevice::WriteOnly | QIODevice::Truncate);
                // Only the rozlisujvelikost value follows the ignore-case argument; the config is
                // rewritten before every run of the program.
                cfg.write(ignoreCase ? "zalohuj=FALSE\r\nrozlisujvelikost=FALSE\r\n"
                                     : "zalohuj=FALSE\r\nrozlisujvelikost=TRUE\r\n");
                cfg.close();
                m = runChild({QUORVEX_PROGRAM, ("-cfgpath:" + dir + "/data").toStdString(), "-loadfiles",
                              "-replace:jehla", "-replacewith:špendlík", "-runreplace", "-close"});
                programDigest = digest(work);
                program.push_back(m.seconds);
            } else {
                m = runChild({"/usr/bin/sed", "-i", ignoreCase ? "s/jehla/špendlík/gI" : "s/jehla/špendlík/g",
                              work.toStdString()});
                sedDigest = digest(work);
                sed.push_back(m.seconds);
            }
            std::printf("%-8s %7.2f s  %8ld KB resident%s\n", ours ? "quorvex" : "sed -i", m.seconds, m.maxRssKb,
                        m.ok ? "" : "  (did not end cleanly)");
            std::fflush(stdout);
        }
    }
    // Each run overwrites the digests, so only the last run's outputs are compared.
    std::printf("median: quorvex %.2f s, sed -i %.2f s; same bytes: %s\n", median(program), median(sed),
                programDigest == sedDigest ? "yes" : "NO");
    QFile::remove(work);
    // Exits with 1 when the two tools left different bytes.
    return programDigest == sedDigest ? 0 : 1;
}
