// Detection and decoding throughput on a generated mixed corpus, beside `cat` of the same files
// to /dev/null and a plain read of them, all measured in the same run. The mixed sets hold files
// with a byte-order mark, whose detection reads only their start; the large_<kind> sets are
// single files without one, read whole.
//
//   build/bench/bench_encoding [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
//
// The corpus is written once to $QUORVEX_BENCH_DIR (default /tmp/quorvex-bench-corpus).
#include "encoding/EncodingDetection.h"
#include "encoding/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <vector>

using namespace quorvex::encoding;

namespace {

struct Sample {
    // kind is one of kKinds, path is the file on disk, and size is the byte count written, which
    // the throughput figures use.
    QString kind;
    QString path;
    qint64 size;
};

QString corpusDir() {
    const QString env = qEnvironmentVariable("QUORVEX_BENCH_DIR");
    return env.isEmpty() ? QDir::tempPath() + "/quorvex-bench-corpus" : env;
}

// Czech prose with line breaks: the kind of text the program is for.
QString proseOfLength(qsizetype chars) {
    static const QString words[] = {"Příliš", "žluťoučký", "kůň",    "úpěl",     "ďábelské",  "ódy",
                                    "a",      "text",      "soubor", "nahradit", "the",       "quick",
                                    "brown",  "fox",       "12345",  "řádek",    "Ěščřžýáíé", "končí"};
    // The seed is fixed, so every call with the same length returns the same text.
    QRandomGenerator rng(5302);
    QString s;
    s.reserve(chars + 32);
    int col = 0;
    while (s.size() < chars) {
        const QString& w = words[rng.bounded(int(std::size(words)))];
        s += w;
        // col counts each word plus its separator; once it passes 70, the line ends with CR LF.
        col += w.size() + 1;
        if (col > 70) {
            s += "\r\n";
            col = 0;
        } else {
            s += ' ';
        }
    }
    // The loop overshoots by up to one word and separator, so truncate returns exactly `chars`
    // characters.
    s.truncate(chars);
    return s;
}

QByteArray contentOf(const QString& kind, qsizetype approxBytes) {
    if (kind == "ascii") {
        QByteArray a = proseOfLength(approxBytes).toUtf8();
        // Each byte of a multi-byte UTF-8 letter turns into 'x', so an accented letter becomes two
        // or more x and the content stays pure ASCII.
        for (char& c : a)
            if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
        return a;
    }
    if (kind == "binary") {
        QByteArray b(approxBytes, Qt::Uninitialized);
        QRandomGenerator rng(77);
        for (char& c : b)
            c = static_cast<char>(rng.bounded(256));
        // Random bytes may hold no zero; forcing index 10 to zero means the buffer always holds
        // one.
        b[10] = '\0';
        return b;
    }
    if (kind == "utf16le" || kind == "utf16be") {
        // The text has half as many characters as the target has bytes, since UTF-16 takes two
        // bytes per character here, and the preamble goes in front of the encoded text.
        const QString text = proseOfLength(approxBytes / 2);
        const TextEncoding& e = kind == "utf16le" ? TextEncoding::utf16LE() : TextEncoding::utf16BE();
        return e.GetPreamble() + e.encode(text);
    }
    // The remaining kinds take 9/10 of the size in characters (4096 becomes 3686), and letters
    // that need more than one UTF-8 byte bring the result back near the target. Any kind not
    // matched above, cp1250 included, is encoded with ansi().
    const QString text = proseOfLength(approxBytes * 9 / 10);
    if (kind == "utf8bom") return TextEncoding::utf8().GetPreamble() + text.toUtf8();
    if (kind == "utf8") return text.toUtf8();
    return TextEncoding::ansi().encode(text); // "cp1250"
}

const QStringList kKinds = {"utf8bom", "utf8", "cp1250", "utf16le", "utf16be", "ascii", "binary"};

// size class -> files
std::map<QString, std::vector<Sample>>& corpus() {
    // This is a function-local static: buildCorpus and main's large_<kind> sets fill it, and every
    // benchmark reads it through the returned reference.
    static std::map<QString, std::vector<Sample>> c;
    return c;
}

void buildCorpus() {
    const QString dir = corpusDir();
    QDir().mkpath(dir);
    const struct {
        QString cls;
        int count;
        qsizetype bytes;
    } classes[] = {{"small", 150, 4 * 1024}, {"large", 1, 8 * 1024 * 1024}};
    for (const auto& cls : classes) {
        for (const QString& kind : kKinds) {
            const QByteArray content = contentOf(kind, cls.bytes);
            for (int i = 0; i < cls.count; ++i) {
                const QString path = QStringLiteral("%1/%2_%3_%4.txt").arg(dir, cls.cls, kind).arg(i);
                QFile f(path);
                // A file already at the expected size is kept, so later runs reuse the corpus, and
                // it is recorded in the map either way. A failed write ends the process.
                if (f.size() != content.size() || !f.exists()) {
                    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                        f.write(content) != content.size()) {
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                        std::exit(1);
                    }
                    f.close();
                }
                corpus()[cls.cls].push_back({kind, path, content.size()});
            }
        }
    }
}

qint64 totalBytes(const std::vector<Sample>& files) {
    qint64 n = 0;
    for (const auto& s : files)
        n += s.size;
    return n;
}

void BM_Detect(benchmark::State& state, const QString& cls) {
    const auto& files = corpus()[cls];
    for (auto _ : state)
        for (const auto& s : files)
            benchmark::DoNotOptimize(DetectEncodingName(s.path));
    // The byte count covers whole files, including those whose detection reads only their start,
    // so MB/s for those sets is measured against file size.
    state.SetBytesProcessed(state.iterations() * totalBytes(files));
}

void BM_ReadAll(benchmark::State& state, const QString& cls) {
    const auto& files = corpus()[cls];
    for (auto _ : state)
        for (const auto& s : files) {
            QFile f(s.path);
            f.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(f.readAll());
        }
    state.SetBytesProcessed(state.iterations() * totalBytes(files));
}

void BM_Cat(benchmark::State& state, const QString& cls) {
    const auto& files = corpus()[cls];
    QStringList args;
    for (const auto& s : files)
        args << s.path;
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start("cat", args);
        // Each iteration runs one cat process over every file of the set, with its output sent to
        // the null device; a failure stops the benchmark with an error.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) state.SkipWithError("cat failed");
    }
    state.SetBytesProcessed(state.iterations() * totalBytes(files));
}

void BM_Decode(benchmark::State& state, const QString& kind) {
    const Sample* sample = nullptr;
    for (const auto& s : corpus()["large"])
        if (s.kind == kind) sample = &s;
    QFile f(sample->path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    // utf8bom decodes with utf8() and utf8 with utf8NoBom(); cp1250 and any other kind use ansi().
    const TextEncoding& e = kind == "utf8bom"   ? TextEncoding::utf8()
                            : kind == "utf8"    ? TextEncoding::utf8NoBom()
                            : kind == "utf16le" ? TextEncoding::utf16LE()
                            : kind == "utf16be" ? TextEncoding::utf16BE()
                                                : TextEncoding::ansi();
    for (auto _ : state)
        benchmark::DoNotOptimize(e.decode(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

// Every benchmark here measures wall time (cat runs in another process) in milliseconds.
template <typename Fn> void add(const QString& name, Fn fn, const QString& arg) {
    // The registration binds `arg` so that fn receives it on each run, and UseRealTime makes wall
    // time the measure.
    benchmark::RegisterBenchmark(name.toStdString().c_str(), fn, arg)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Initialize runs first so that it consumes the --benchmark_ flags; buildCorpus then fills
    // corpus() before any benchmark that reads it is registered.
    benchmark::Initialize(&argc, argv);
    buildCorpus();
    for (const QString cls : {"small", "large"}) {
        add("Cat/" + cls, BM_Cat, cls);
        add("ReadAll/" + cls, BM_ReadAll, cls);
        add("Detect/" + cls, BM_Detect, cls);
    }
    // Files without a byte-order mark are read whole; one by one, beside cat of the same file.
    for (const QString kind : {"utf8", "cp1250", "ascii", "binary"}) {
        const QString set = "large_" + kind;
        // Each large_<kind> set copies the single large sample of that kind, so Cat and Detect
        // time one file.
        for (const auto& s : corpus()["large"])
            if (s.kind == kind) corpus()[set].push_back(s);
        add("Cat/" + set, BM_Cat, set);
        add("Detect/" + set, BM_Detect, set);
    }
    for (const QString kind : {"utf8", "utf8bom", "cp1250", "utf16le"})
        add("Decode/" + kind, BM_Decode, kind);
    // The benchmarks registered above run only here, each over the corpus built earlier.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
