// Files worked out ahead on several threads must leave exactly what the run leaves going file by
// file: the files, the backups, the Results rows, the log and the progress.
#include "encoding/TextEncoding.h"
#include "engine/RecordingRunHost.h"
#include "engine/StreamedReplace.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>

using namespace quorvex::engine;
using quorvex::encoding::TextEncoding;
using quorvex::test::TempDir;

namespace {

struct Outcome {
    QMap<QString, QByteArray> files; // the list's folder and the data folder, by relative name
    QMap<QString, qint64> times;     // modification times of the list's files
    QMap<int, ResultRow> rows;
    QStringList log, englishLog;
    QList<int> progress;
    int looked = 0, notFound = 0, failed = 0;
    bool stopped = false;
    int prepared = 0;
};

struct ParallelCase {
    const char* name;
    std::function<void(ReplaceOptions&, RecordingRunHost&)> setup;
    // Called with each progress report; may stop the run or change files.
    std::function<void(Tnahraz&, const QString& folder, int filesDone)> onProgress = {};
    qint64 budget = 256LL * 1024 * 1024;
};

// A mixed list: encodings, binary and broken files, files the run cannot read or write, a path
// listed twice, an empty file, one large enough to be streamed.
QStringList writeFixture(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QRandomGenerator random(20261213);
    const QStringList words = {QStringLiteral("jehla"), QStringLiteral("Jehla"), QStringLiteral("JEHLA"),
                               QStringLiteral("seno"), QStringLiteral("kůň"), QStringLiteral("žluťoučký"),
                               QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\r\n"),
                               QStringLiteral("\n"), QStringLiteral("jehlajehla")};
    QStringList paths;
    auto put = [&](const QString& name, const QByteArray& bytes) {
        const QString path = folder + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The same time for both runs, so that a kept time shows as kept.
        const timespec times[2] = {{1700000000, 0}, {1700000000 + paths.size(), 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        paths << path;
        return path;
    };
    for (int i = 0; i < 90; ++i) {
        QString text;
        const int count = int(random.bounded(400));
        for (int w = 0; w < count; ++w)
            text += words.at(int(random.bounded(words.size()))) + u' ';
        QByteArray bytes;
        switch (i % 6) {
        case 0: bytes = text.toUtf8(); break;
        case 1: bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); break;
        case 2: bytes = QByteArray("\xFF\xFE", 2) + TextEncoding::utf16LE().encode(text); break;
        case 3: bytes = QByteArray("\xFE\xFF", 2) + TextEncoding::utf16BE().encode(text); break;
        case 4: bytes = TextEncoding::ansi().encode(text); break;
        default: bytes = text.toUtf8() + QByteArray("\xC3", 1) + text.left(5).toUtf8(); break; // broken UTF-8
        }
        put(QStringLiteral("f%1.txt").arg(i, 3, 10, QChar(u'0')), bytes);
        if (i == 20)
            put(QStringLiteral("binary.bin"), QByteArray("jehla\0\1\2\3jehla", 14));
        if (i == 30) {
            ::chmod(QFile::encodeName(put(QStringLiteral("readonly.txt"), "jehla")).constData(), 0444);
            paths << folder + QStringLiteral("/missing.txt");
            put(QStringLiteral("empty.txt"), {});
        }
        if (i == 40) {
            paths << paths.at(3); // listed again: the second time it reads what the first wrote
            const QString fifo = folder + QStringLiteral("/pipe");
            ::mkfifo(QFile::encodeName(fifo).constData(), 0644);
            paths << fifo << folder; // a FIFO and a folder in the list
        }
        if (i == 50)
            put(QStringLiteral("large.txt"), QByteArray(3000, 'x') + "jehla" + QByteArray(3000, 'y'));
    }
    return paths;
}

// The backup's header line holds the time it was made, and the index (which repeats the header)
// each file's device and inode, which are new with every fixture: those, and the index lines'
// checks, are left out of the comparison. The index lines are compared as a sorted list: where
// a file's commit mark falls between the records depends on when its batch was flushed, which is
// a matter of time in either way of running.
QByteArray withoutTime(const QByteArray& backup) { return backup.mid(backup.indexOf('\n') + 1); }

QByteArray withoutInodes(const QByteArray& index) {
    QList<QByteArray> lines;
    for (const QByteArray& line : index.split('\n')) {
        QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 1)
            fields.removeLast();
        if (fields.value(0) == "R" && fields.size() > 6)
            fields.remove(5, 2);
        if (fields.value(0) == "QXIDX" && fields.size() > 2)
            fields.remove(2);
        lines.append(fields.join(' '));
    }
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

Outcome run(const ParallelCase& c, int threads, const QString& folder, const QString& data) {
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    quorvex::platform::setDataFolder(data);
    ReplaceOptions o;
    o.files = writeFixture(folder);
    o.findText = QStringLiteral("jehla");
    o.replaceText = QStringLiteral("špendlík");
    RecordingRunHost host;
    c.setup(o, host);
    Tnahraz worker(o, host);
    worker.setPrepareThreads(threads);
    worker.setPrepareBudget(c.budget);
    if (c.onProgress)
        host.onProgress = [&](int filesDone) { c.onProgress(worker, folder, filesDone); };
    worker.start();
    EXPECT_TRUE(worker.wait(60000));

    Outcome out;
    for (const QString& root : {folder, data}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = (root == folder ? QStringLiteral("list/") : QStringLiteral("data/")) +
                                 QDir(root).relativeFilePath(path);
            const QByteArray bytes = TempDir::read(path);
            out.files.insert(name, name.endsWith(u".idx")   ? withoutInodes(bytes)
                                   : name.endsWith(u".dat") ? withoutTime(bytes)
                                                            : bytes);
            if (root == folder && o.keepTime && !name.contains(u".bak"))
                out.times.insert(name, QFileInfo(path).lastModified().toSecsSinceEpoch());
        }
    }
    out.rows = host.rows();
    out.log = host.logLines(false);
    out.englishLog = host.logLines(true);
    out.progress = host.progressCalls();
    out.looked = host.summary().filesLookedAt;
    out.notFound = host.summary().notFound;
    out.failed = host.summary().failed;
    out.stopped = host.summary().stopped;
    out.prepared = worker.preparedFiles;
    ::chmod(QFile::encodeName(folder + QStringLiteral("/readonly.txt")).constData(), 0644);
    return out;
}

class ParallelRunTest : public ::testing::TestWithParam<ParallelCase> {
protected:
    void SetUp() override { StreamedReplace::setThreshold(4096); }
    void TearDown() override {
        StreamedReplace::setThreshold(0);
        quorvex::platform::setDataFolder({});
    }
    TempDir dir;
    quorvex::test::EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
};

TEST_P(ParallelRunTest, SameAsFileByFile) {
    const ParallelCase& c = GetParam();
    // Both runs use the same folders, so that paths in rows, log and backups are the same.
    const QString folder = dir.file(QStringLiteral("files")), data = dir.file(QStringLiteral("data"));
    const Outcome one = run(c, 0, folder, data);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const Outcome many = run(c, threads, folder, data);
        EXPECT_EQ(one.prepared, 0);
        EXPECT_GT(many.prepared, 20) << "the files were not prepared ahead";
        EXPECT_EQ(many.files.keys(), one.files.keys());
        for (const QString& name : one.files.keys())
            EXPECT_EQ(many.files.value(name), one.files.value(name)) << name.toStdString();
        EXPECT_EQ(many.times, one.times);
        EXPECT_EQ(many.rows, one.rows);
        EXPECT_EQ(many.log, one.log);
        EXPECT_EQ(many.englishLog, one.englishLog);
        EXPECT_EQ(many.progress, one.progress);
        EXPECT_EQ(many.looked, one.looked);
        EXPECT_EQ(many.notFound, one.notFound);
        EXPECT_EQ(many.failed, one.failed);
        EXPECT_EQ(many.stopped, one.stopped);
    }
    // The fixture has hits, failures and files left alone: the comparison means something.
    EXPECT_GT(one.failed, 0);
    EXPECT_GT(one.notFound, one.failed);
    EXPECT_LT(one.notFound, one.looked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParallelRunTest,
    ::testing::Values(
        ParallelCase{"caseInsensitiveWithCommonBackup",
                     [](ReplaceOptions& o, RecordingRunHost&) {
                         o.backupOn = true;
                         o.logging = true;
                     }},
        ParallelCase{"onlyFirstCopiesBesideKeptTimeOutputConverted",
                     [](ReplaceOptions& o, RecordingRunHost&) {
                         o.onlyFirst = true;
                         o.caseSensitive = true;
                         o.backupOn = true;
                         o.backupNextToFile = true;
                         o.backupVersioned = true;
                         o.keepTime = true;
                         o.outputChoice = 1;
                     }},
        ParallelCase{"queueOnlyShown",
                     [](ReplaceOptions& o, RecordingRunHost& host) {
                         o.tab = RunTab::Queue;
                         o.onlyShow = true;
                         host.queue = {{"jehla", "J", {}}, {"", "", {}}, {"kůň", "kobyla", {}}, {"seno", "", {}}};
                     }},
        ParallelCase{"queueReadAsAnsiWithBackup",
                     [](ReplaceOptions& o, RecordingRunHost& host) {
                         o.tab = RunTab::Queue;
                         o.inputChoice = 2;
                         o.backupOn = true;
                         host.queue = {{"jehla", "JEHLA", {}}, {"JEHLA", "x", {}}, {"zzz", "y", {}}};
                     }},
        ParallelCase{"characterChanger",
                     [](ReplaceOptions& o, RecordingRunHost&) {
                         o.tab = RunTab::CharacterChanger;
                         o.charactersFrom = QStringLiteral("ůžj");
                         o.charactersTo = QStringLiteral("uzJ");
                     }},
        ParallelCase{"stopHalfway",
                     [](ReplaceOptions& o, RecordingRunHost&) { o.backupOn = true; },
                     [](Tnahraz& worker, const QString&, int filesDone) {
                         if (filesDone == 47)
                             worker.requestInterruption();
                     }},
        ParallelCase{"fileChangedAfterItWasRead",
                     [](ReplaceOptions& o, RecordingRunHost&) { o.caseSensitive = true; },
                     [](Tnahraz&, const QString& folder, int filesDone) {
                         if (filesDone != 5)
                             return;
                         QThread::msleep(100); // the files ahead are read by now
                         QFile f(folder + QStringLiteral("/f060.txt"));
                         if (f.open(QIODevice::WriteOnly))
                             f.write("changed jehla jehla");
                     }},
        ParallelCase{"tinyBudget", [](ReplaceOptions&, RecordingRunHost&) {}, {}, 1}),
    [](const ::testing::TestParamInfo<ParallelCase>& info) { return std::string(info.param.name); });

} // namespace
