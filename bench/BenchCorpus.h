#pragma once

// The generated corpus the run benchmarks share (~200 MB, a few thousand files in mixed
// encodings with a known needle), and the timing helpers around it.

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvex::bench {

inline const char* kNeedle = "jehla";

// $QUORVEX_BENCH_DIR, default /tmp/quorvex-bench-corpus.
QString baseDir();
// Builds the corpus in `master` once (a ".complete" mark tells it is there).
void buildCorpus(const QString& master, int files, qint64 totalBytes);
QStringList listFiles(const QString& dir);
qint64 totalSize(const QStringList& files);
// `work` as a fresh copy of `master`, then `sync`.
void freshCopy(const QString& master, const QString& work);
// Seconds a shell command takes.
double runShell(const QString& command);
double median(std::vector<double> v);
// Seconds the whole program takes to replace "jehla" with "špendlík" in `files`, driven from its
// command line (offscreen, no backup) with its data folder in `data`; `prefix` runs in front of
// it (e.g. "taskset -c 0").
double runProgram(const QString& program, const QString& data, const QStringList& files,
                  const QStringList& prefix = {});

} // namespace quorvex::bench
