// The preview of a run's changes and its patch: applied to untouched copies, the patch must give
// byte for byte what the real run writes.
#include "changes/ChangePreview.h"
#include "changes/PatchExport.h"
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace quorvex::test {
namespace {

using changes::FileChange;

// One test file, written twice in SetUp: once under work/, where the preview and the real run act,
// and once under copy/, where the exported patch is applied.
struct Fixture {
    const char* name;
    QByteArray bytes;
};

// One file per way a patch could get bytes wrong.
const QList<Fixture>& fixtures() {
    // Built once and shared by every test, so the work/copy layout, workFiles() and
    // expectCopyEqualsWork() all cover the same eight names in the same order.
    static const QList<Fixture> list{
        {"utf8.txt", QByteArray("Příliš žluťoučký kůň\npěl ódy\nkůň\n")},
        {"ansi.txt", QByteArray("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\nk\xF9\xF2 a k\xF9\xF2\n")}, // windows-1250
        {"bom.txt", QByteArray("\xEF\xBB\xBFk\xC5\xAF\xC5\x88 na za\xC4\x8D\xC3\xA1tku\n")},
        {"crlf.txt", QByteArray("first k\xC5\xAF\xC5\x88\r\nsecond\r\nthird k\xC5\xAF\xC5\x88\r\n")},
        {"noeol.txt", QByteArray("no line break after k\xC5\xAF\xC5\x88")},
        {"utf16.txt", QByteArray("\xFF\xFE" "k\0\x6F\x01\x48\x01\n\0", 10)},
        {"sub/deeper.txt", QByteArray("a k\xC5\xAF\xC5\x88 in a sub-folder\n")},
        {"nohit.txt", QByteArray("nothing here\n")},
    };
    return list;
}

// Each test previews into a patch, lets the real run change work/, applies the patch to copy/ with
// an outside tool and then requires copy/ to equal work/ byte for byte.
class PatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setDataFolder(data.path());
        // Both folders get identical bytes, so copy/ is the untouched base against which the patch
        // must reproduce the run's output.
        for (const char* folder : {"work", "copy"})
            for (const Fixture& f : fixtures()) {
                const QString p = root.file(QString::fromLatin1(folder) + QLatin1Char('/') + QString::fromUtf8(f.name));
                // Needed for sub/deeper.txt, whose folder does not exist yet.
                QDir().mkpath(QFileInfo(p).absolutePath());
                root.write(QString::fromLatin1(folder) + QLatin1Char('/') + QString::fromUtf8(f.name), f.bytes);
            }
    }
    void TearDown() override { platform::setDataFolder({}); }

    QString work(const QString& name) const { return root.file(QStringLiteral("work/") + name); }
    QString copy(const QString& name) const { return root.file(QStringLiteral("copy/") + name); }
    QStringList workFiles() const {
        QStringList paths;
        for (const Fixture& f : fixtures()) paths << work(QString::fromUtf8(f.name));
        return paths;
    }

    // Previews `input` into a patch rooted at the work folder, then does the real run there.
    void previewThenRun(changes::PreviewInput input) {
        // Forced on whatever the caller passed, because work/ must still hold the original bytes
        // when the check below runs.
        input.options.onlyShow = true;
        changes::PatchWriter writer;
        patchFile = root.file(QStringLiteral("changes.patch"));
        ASSERT_TRUE(writer.open(patchFile, root.file(QStringLiteral("work"))));
        changes::previewChanges(input, [&](const FileChange& change) { writer.add(change); });
        ASSERT_TRUE(writer.finish());
        // Relative names of the files the writer had to emit as binary patches; test 310 expects
        // exactly utf16.txt.
        binary = writer.binaryFiles();
        changedFiles = writer.files();
        // Each work file is compared with its copy under the same relative path; any difference
        // means the preview wrote to disk.
        for (const QString& path : workFiles()) ASSERT_EQ(TempDir::read(path), TempDir::read(copy(QDir(root.file(QStringLiteral("work"))).relativeFilePath(path))))
            << "the preview wrote nothing";

        // Same options with onlyShow turned off, and the host gets the same queue and parameters
        // as the preview, so both sides process identical definitions.
        engine::ReplaceOptions real = input.options;
        real.onlyShow = false;
        engine::RecordingRunHost host;
        host.queue = input.queue;
        host.parameters = input.parameters;
        engine::Tnahraz run(real, host);
        run.start();
        ASSERT_TRUE(run.wait(60000));
    }
    // Returns -1 when the tool does not finish within 60 s, otherwise its exit code; a nonzero
    // code also records a failure with the merged output, so the caller's assertion shows the
    // tool's own message.
    static int tool(const QString& program, const QStringList& args, const QString& folder, const QString& input = {}) {
        QProcess p;
        p.setWorkingDirectory(folder);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The `patch` tool reads the patch from standard input, while `git apply` gets it as an
        // argument and passes no input.
        if (!input.isEmpty()) p.setStandardInputFile(input);
        p.start(program, args);
        if (!p.waitForFinished(60000)) return -1;
        if (p.exitCode() != 0) ADD_FAILURE() << program.toStdString() << ": " << p.readAll().toStdString();
        return p.exitCode();
    }
    void expectCopyEqualsWork() {
        for (const Fixture& f : fixtures()) {
            const QString name = QString::fromUtf8(f.name);
            EXPECT_EQ(TempDir::read(copy(name)), TempDir::read(work(name))) << f.name;
        }
    }

    TempDir data;
    TempDir root;
    QString patchFile;
    QStringList binary;
    // Number of files the writer put into the patch, set by previewThenRun.
    int changedFiles = 0;
    // Constructed with the fixture and so before SetUp, and kept for each whole test.
    EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
};

changes::PreviewInput textChange(const QString& from, const QString& to, const QStringList& files) {
    changes::PreviewInput input;
    input.options.findText = from;
    input.options.replaceText = to;
    input.options.caseSensitive = true;
    input.options.files = files;
    return input;
}

// The replacement holds a CRLF, so every fixture's line ends and encoding must come through the
// patch unchanged.
TEST_F(PatchTest, GitApplyGivesWhatTheRealRunWritesInEveryEncoding) {
    previewThenRun(textChange(QStringLiteral("kůň"), QStringLiteral("kobyla\r\nna dva řádky"), workFiles()));
    // Eight fixtures, and nohit.txt holds plain text without the search word.
    EXPECT_EQ(changedFiles, 7);
    EXPECT_EQ(binary, QStringList{QStringLiteral("utf16.txt")});
    const QByteArray patch = TempDir::read(patchFile);
    // The header lists the binary files because plain `patch` cannot apply them.
    EXPECT_TRUE(patch.contains("# binary patches (git apply only):\n#   utf16.txt\n"));
    EXPECT_TRUE(patch.contains("GIT binary patch"));
    EXPECT_TRUE(patch.contains("\n--- a/sub/deeper.txt\n+++ b/sub/deeper.txt\n"));
    // git apply is used here because only it applies the binary part for utf16.txt.
    ASSERT_EQ(tool(QStringLiteral("git"), {QStringLiteral("apply"), patchFile}, root.file(QStringLiteral("copy"))), 0);
    expectCopyEqualsWork();
}

TEST_F(PatchTest, PatchAppliesTextFilesWithOutputConversionAndLineEnds) {
    QStringList text = workFiles();
    // Dropping utf16.txt leaves a text-only patch, which the plain `patch` tool can apply.
    text.removeIf([](const QString& p) { return p.endsWith(QStringLiteral("utf16.txt")); });
    changes::PreviewInput input = textChange(QStringLiteral("kůň"), QStringLiteral("osel"), text);
    input.options.outputChoice = 1; // written as UTF-8: the ANSI file changes its encoding too
    previewThenRun(input);
    EXPECT_TRUE(binary.isEmpty());
    // -p1 strips the a/ and b/ prefixes, and the patch arrives on standard input.
    ASSERT_EQ(tool(QStringLiteral("patch"), {QStringLiteral("-p1"), QStringLiteral("--quiet")}, root.file(QStringLiteral("copy")), patchFile), 0);
    expectCopyEqualsWork();
}

// The queue runs its items in order, so the second item acts on the first one's output: kůň
// becomes KŮŇ and then hřebec, which the utf8.txt check below relies on.
TEST_F(PatchTest, AQueueAndAWholeLineDefinitionGoThroughTheRunsOwnProcessing) {
    changes::PreviewInput queue = textChange(QString(), QString(), workFiles());
    queue.options.tab = engine::RunTab::Queue;
    queue.queue = {{QStringLiteral("kůň"), QStringLiteral("KŮŇ"), {}},
                   {QStringLiteral("KŮŇ"), QStringLiteral("hřebec"), {}},
                   {QStringLiteral("line»"), QStringLiteral("[whole line]"), {4, 5}}};
    previewThenRun(queue);
    // At least six rather than an exact count; only the two named files are checked for content.
    EXPECT_GE(changedFiles, 6);
    EXPECT_TRUE(TempDir::read(work(QStringLiteral("noeol.txt"))).startsWith("[whole line]"));
    EXPECT_TRUE(TempDir::read(work(QStringLiteral("utf8.txt"))).contains("hřebec"));
    ASSERT_EQ(tool(QStringLiteral("git"), {QStringLiteral("apply"), patchFile}, root.file(QStringLiteral("copy"))), 0);
    expectCopyEqualsWork();
}

// CRLF input gives diff lines ending in plain LF, and the absolute path loses its leading slash
// under the a/ and b/ prefixes; the hunk spans all three lines, two of them context.
TEST(TextDiff, RemovedAndAddedLinesOfTheDecodedTexts) {
    const QString diff = changes::textDiff(QStringLiteral("/data/a.txt"), QStringLiteral("one\r\nkůň\r\nthree\r\n"),
                                           QStringLiteral("one\r\nkobyla\r\nthree\r\n"));
    EXPECT_EQ(diff, QStringLiteral("--- a/data/a.txt\n+++ b/data/a.txt\n@@ -1,3 +1,3 @@\n one\n-kůň\n+kobyla\n three\n"));
}

// The number counts up from 1 to the first free name: an empty folder gives 1, and once
// qx_changes1.patch exists it gives 2.
TEST(PatchNames, NumberedLikeTheCsvExport) {
    TempDir dir;
    EXPECT_EQ(changes::numberedPatchPath(dir.path()), dir.file(QStringLiteral("qx_changes1.patch")));
    dir.write(QStringLiteral("qx_changes1.patch"), "");
    EXPECT_EQ(changes::numberedPatchPath(dir.path()), dir.file(QStringLiteral("qx_changes2.patch")));
    // The deepest folder shared by all paths; y.txt lies directly in /a/b, so nothing deeper fits.
    EXPECT_EQ(changes::commonFolder({QStringLiteral("/a/b/c/x.txt"), QStringLiteral("/a/b/y.txt"), QStringLiteral("/a/b/d/z.txt")}),
              QStringLiteral("/a/b"));
}

} // namespace
} // namespace quorvex::test

namespace quorvex::test {
namespace {

// A measurement, not a check (run with --gtest_also_run_disabled_tests): an only-show run over
// 10,000 files with hits, then the export of its patch.
TEST(PatchMeasure, DISABLED_OnlyShowRunAndExportOfTenThousandFiles) {
    // A plain TEST with no fixture, so the data folder is set here and reset at the end.
    TempDir data, tree;
    platform::setDataFolder(data.path());
    QStringList paths;
    for (int i = 0; i < 10000; ++i) {
        // i / 100 spreads the 10,000 files over d0 to d99, with 100 files in each.
        const QString name = QStringLiteral("d%1/f%2.txt").arg(i / 100).arg(i);
        QDir().mkpath(QFileInfo(tree.file(name)).absolutePath());
        QByteArray text;
        for (int line = 0; line < 40; ++line) text += "line " + QByteArray::number(line) + (line % 10 == 0 ? " kůň\n" : " text\n");
        paths << tree.write(name, text);
    }
    changes::PreviewInput input = textChange(QStringLiteral("kůň"), QStringLiteral("osel"), paths);
    input.options.onlyShow = true;
    QElapsedTimer clock;
    clock.start();
    {
        engine::RecordingRunHost host;
        engine::Tnahraz run(input.options, host);
        run.start();
        run.wait();
    }
    // restart() returns the elapsed time and zeroes the clock, so `exported` covers the preview
    // and the patch writing alone.
    const qint64 onlyShow = clock.restart();
    changes::PatchWriter writer;
    ASSERT_TRUE(writer.open(data.file(QStringLiteral("x.patch")), tree.path()));
    changes::previewChanges(input, [&](const FileChange& change) { writer.add(change); });
    ASSERT_TRUE(writer.finish());
    const qint64 exported = clock.elapsed();
    std::printf("only-show run: %lld ms, export of %d files: %lld ms, patch %lld bytes\n", static_cast<long long>(onlyShow),
                writer.files(), static_cast<long long>(exported), static_cast<long long>(QFileInfo(data.file(QStringLiteral("x.patch"))).size()));
    platform::setDataFolder({});
}

} // namespace
} // namespace quorvex::test
