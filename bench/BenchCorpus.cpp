/*
 * Generates a reproducible benchmark corpus on disk and provides the helpers the run benchmarks
 * time against it. buildCorpus fills a master folder once from prose() in mixed encodings and
 * marks it complete. freshCopy clones that master into a work folder before a timed run, and
 * listFiles and totalSize describe what is there. runShell and runProgram return wall-clock
 * seconds for a shell command or for the whole program driven from its command line, and median
 * reduces repeated timings.
 */
#include "BenchCorpus.h"

#include "encoding/TextEncoding.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>

namespace quorvex::bench {

QString baseDir() {
    const QString env = qEnvironmentVariable("QUORVEX_BENCH_DIR");
    return env.isEmpty() ? QDir::tempPath() + "/quorvex-bench-corpus" : env;
}

// Czech-flavoured prose: mostly ASCII with accented letters, lines of ~70 characters.
static QString prose(QRandomGenerator& rng, qsizetype chars, bool withNeedle) {
    static const QStringList words = {"kůň", "žluťoučký", "pěl", "ďábelské", "ódy", "text", "soubor", "nahrazení",
                                      "řádek", "program", "okno", "hledat", "Jehlan", "seno", "kupka", "stůl",
                                      "the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "data"};
    QString s;
    s.reserve(chars + 80);
    int line = 0;
    while (s.size() < chars) {
        // With withNeedle set, each word slot becomes the needle with a chance of 1 in 400.
        if (withNeedle && rng.bounded(400) == 0)
            s += QLatin1String(kNeedle);
        else
            s += words.at(static_cast<int>(rng.bounded(static_cast<int>(words.size()))));
        // Every word adds 8 whatever its length, so a CR LF follows every ninth word (9 × 8 = 72 >
        // 70) and a space follows the rest; `chars` counts UTF-16 characters, not encoded bytes.
        line += 8;
        if (line > 70) {
            s += QStringLiteral("\r\n");
            line = 0;
        } else {
            s += u' ';
        }
    }
    return s;
}

void buildCorpus(const QString& master, int files, qint64 totalBytes) {
    // A finished corpus is reused as it is; a folder without the mark, such as one left by an
    // interrupted build, is wiped and rebuilt.
    if (QFile::exists(master + "/.complete"))
        return;
    QDir(master).removeRecursively();
    QDir().mkpath(master);
    // The fixed seed makes every rebuild produce the same sizes, contents and encodings.
    QRandomGenerator rng(42);
    const qint64 average = totalBytes / files;
    for (int i = 0; i < files; ++i) {
        // There are 200 files per subfolder, so file 450 goes to d2.
        QDir().mkpath(QStringLiteral("%1/d%2").arg(master).arg(i / 200));
        // Sizes from a few hundred bytes to a few times the average.
        const qint64 size = std::max<qint64>(200, static_cast<qint64>(average * (0.1 + 1.8 * rng.generateDouble())));
        const bool needle = rng.bounded(100) < 60;
        const QString text = prose(rng, size, needle);
        QByteArray bytes;
        // The split is 50% UTF-8, 25% ANSI code page, 15% UTF-8 behind a three-byte prefix, and
        // 10% UTF-16LE behind a two-byte prefix; the UTF-16LE text is cut to half its characters,
        // which keeps the byte count near `size` at two bytes each.
        const int kind = static_cast<int>(rng.bounded(100));
        QString ext = ".txt";
        if (kind < 50) {
            bytes = text.toUtf8();
        } else if (kind < 75) {
            bytes = encoding::TextEncoding::ansi().encode(text);
        } else if (kind < 90) {
            bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        } else {
            bytes = QByteArray("\xFF\xFE", 2) + encoding::TextEncoding::utf16LE().encode(text.left(text.size() / 2));
        }
        QFile f(QStringLiteral("%1/d%2/f%3%4").arg(master).arg(i / 200).arg(i).arg(ext));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // The mark is written last, so only a build that reached the end is reused.
    QFile(master + "/.complete").open(QIODevice::WriteOnly);
}

QStringList listFiles(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    // Sorting gives a stable order between runs; the .complete mark is not listed, because a dot
    // name counts as hidden and the filter lacks QDir::Hidden.
    out.sort();
    return out;
}

qint64 totalSize(const QStringList& files) {
    qint64 sum = 0;
    for (const QString& f : files)
        sum += QFileInfo(f).size();
    return sum;
}

void freshCopy(const QString& master, const QString& work) {
    // Removing `work` first makes cp -r create it as a copy of master rather than nesting master
    // inside it, and sync flushes the copy's writes before the caller times anything.
    QDir(work).removeRecursively();
    QProcess::execute("cp", {"-r", master, work});
    QFile::remove(work + "/.complete");
    QProcess::execute("sync", {});
}

double runShell(const QString& command) {
    QElapsedTimer t;
    t.start();
    QProcess::execute("sh", {"-c", command});
    return t.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double runProgram(const QString& program, const QString& data, const QStringList& files, const QStringList& prefix) {
    QDir().mkpath(data);
    QByteArray list("\xEF\xBB\xBF");
    for (const QString& f : files)
        list += f.toUtf8() + "\r\n";
    QFile saved(data + "/qxs.dat");
    saved.open(QIODevice::WriteOnly | QIODevice::Truncate);
    saved.write(list);
    saved.close();
    QFile cfg(data + "/qx.cfg");
    cfg.open(QIODevice::WriteOnly | QIODevice::Truncate);
    cfg.write("zalohuj=FALSE\r\n"); // the peers keep no backup either
    cfg.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    QStringList arguments = prefix;
    arguments << program << "-cfgpath:" + data << "-loadfiles" << "-replace:jehla"
              << QString::fromUtf8("-replacewith:špendlík") << "-runreplace" << "-close";
    QElapsedTimer t;
    t.start();
    // The first argument is what gets started. With prefix {"taskset","-c","0"} that is taskset,
    // with the program and its options after it; with no prefix it is the program itself.
    process.start(arguments.takeFirst(), arguments);
    // A run that does not end within 600,000 ms (ten minutes), or that exits non-zero, is only
    // reported; its elapsed time is still returned.
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        std::fprintf(stderr, "the program did not end cleanly (exit code %d)\n", process.exitCode());
    return t.nsecsElapsed() / 1e9;
}

} // namespace quorvex::bench
