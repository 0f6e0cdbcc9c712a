/*
 * Checks that letting the queue worker skip rows it can rule out in advance changes nothing a user
 * can see. Each case lists files and queue rows. runQueue writes the files into a fresh temporary
 * folder, runs a Tnahraz worker over them with a RecordingRunHost, and gathers the files, Results
 * rows, both logs, progress reports and summary counts into an Outcome. The fixture's compare runs
 * a case twice, once with the prefilter on and once with it off, against one data folder and with
 * the ANSI code page set to windows-1250, and expects equal outcomes. A few outcomes are also
 * checked against fixed values, so equal but wrong results still fail.
 */
#include "encoding/TextEncoding.h"
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace quorvex::engine;
using quorvex::encoding::TextEncoding;
using quorvex::test::TempDir;

namespace {

// Each helper puts the matching byte-order mark before the encoded text, so the run can tell the
// UTF-16 byte order from the file itself.
QByteArray utf16le(const QString& text) { return QByteArray("\xFF\xFE", 2) + TextEncoding::utf16LE().encode(text); }
QByteArray utf16be(const QString& text) { return QByteArray("\xFE\xFF", 2) + TextEncoding::utf16BE().encode(text); }
QByteArray cp1250(const QString& text) { return TextEncoding::ansi().encode(text); } // the tests' code page

// A queue run over a few files, as the run leaves them: files on disk, Results rows, log, progress.
struct Outcome {
    QMap<QString, QByteArray> files; // by name, backup copies included
    // Keyed by the host's row number: row 1 belongs to the first file and row 20 to the twentieth.
    // Each row's counts hold one hit count per queue row, e.g. "2x 0x 2x 0x".
    QMap<int, ResultRow> rows;
    QStringList log;
    QStringList englishLog;
    // Each value passed to the host's progress report; the live-change test expects one per file.
    QList<int> progress;
    // Copied from the host's summary once the run has ended, like failed below.
    int notFound = 0;
    int failed = 0;
};

// One scenario for compare. Each QueueItem holds find text, replace text and a third member, which
// only the special-definition case sets.
struct QueueCase {
    const char* name;
    // Name and content; a name starting "ro-" is read-only, one starting "missing-" is not there.
    QList<QPair<QString, QByteArray>> files;
    QList<QueueItem> rows;
    std::function<void(ReplaceOptions&)> options = {};
    // Called at each progress report with the host, to change rows while the run goes on.
    std::function<void(RecordingRunHost&, int filesDone)> onProgress = {};
};

// Builds the case in a new TempDir, so both of compare's runs start from identical bytes, and
// returns what the run left behind. prefilter decides whether rows may be skipped.
Outcome runQueue(const QueueCase& c, bool prefilter, const QString& dataFolder) {
    TempDir dir;
    QStringList paths;
    for (const auto& [name, bytes] : c.files) {
        // A missing- name gets a path but no file, so the run meets a listed file that is not on
        // disk.
        if (name.startsWith(u"missing-")) {
            paths << dir.file(name);
            continue;
        }
        paths << dir.write(name, bytes);
        // Read-only for everyone, so the run cannot write changed content back to it.
        if (name.startsWith(u"ro-"))
            ::chmod(QFile::encodeName(paths.last()).constData(), 0444);
    }
    ReplaceOptions o;
    o.tab = RunTab::Queue;
    // Case-sensitive search is the default here; a case's options hook runs afterwards and may
    // turn it off or set other options.
    o.caseSensitive = true;
    o.files = paths;
    if (c.options)
        c.options(o);
    // Both runs use the fixture's data folder; TearDown clears the setting again.
    quorvex::platform::setDataFolder(dataFolder);
    RecordingRunHost host;
    host.queue = c.rows;
    // Each question the worker asks is answered with Change, from a stock of fifty answers.
    host.askAnswers = QList<AskAnswer>(50, AskAnswer::Change);
    Tnahraz worker(o, host);
    worker.setQueuePrefilter(prefilter);
    if (c.onProgress)
        host.onProgress = [&](int filesDone) { c.onProgress(host, filesDone); };
    worker.start();
    // Waits up to 60 seconds; a run still going after that fails the expectation.
    EXPECT_TRUE(worker.wait(60000));

    // Paths differ between the two runs' folders.
    auto local = [&](QString text) { return text.replace(dir.path(), QStringLiteral("<dir>")); };
    Outcome out;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        out.files.insert(name, TempDir::read(dir.file(name)));
    // Each row's values are taken by copy so the path can be rewritten before it is stored.
    for (auto [row, values] : host.rows().asKeyValueRange()) {
        values.path = local(values.path);
        out.rows.insert(row, values);
    }
    // The two languages of the log are kept apart, so each must agree between runs on its own.
    for (const QString& line : host.logLines(false))
        out.log << local(line);
    for (const QString& line : host.logLines(true))
        out.englishLog << local(line);
    out.progress = host.progressCalls();
    out.notFound = host.summary().notFound;
    out.failed = host.summary().failed;
    // Write permission is given back to the files only after their bytes have been read into the
    // outcome.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        ::chmod(QFile::encodeName(dir.file(name)).constData(), 0644);
    return out;
}

class QueueRunTest : public ::testing::Test {
protected:
    // Clears the data folder that runQueue set for the worker.
    void TearDown() override { quorvex::platform::setDataFolder({}); }

    // Runs the case with rows skipped where the prefilter allows and with every row searched;
    // everything observable must be the same. Returns the outcome for further checks.
    Outcome compare(const QueueCase& c) {
        // Names the case in any failure message from the checks below.
        SCOPED_TRACE(c.name);
        // fast lets the worker skip rows, full searches every row; both start from the same files
        // and data folder.
        const Outcome fast = runQueue(c, true, data.path());
        const Outcome full = runQueue(c, false, data.path());
        EXPECT_EQ(fast.files, full.files);
        EXPECT_EQ(fast.rows, full.rows);
        EXPECT_EQ(fast.log, full.log);
        EXPECT_EQ(fast.englishLog, full.englishLog);
        EXPECT_EQ(fast.progress, full.progress);
        EXPECT_EQ(fast.notFound, full.notFound);
        EXPECT_EQ(fast.failed, full.failed);
        return fast;
    }

    TempDir data;
    // As a fixture member, the code-page setting is in force while a test body builds its cp1250
    // bytes and during both runs. It is dropped along with the fixture.
    quorvex::test::EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
};

} // namespace

TEST_F(QueueRunTest, SkippedRowsGiveWhatASearchWithoutHitsGives) {
    // Gives case-insensitive rows accented capitals, a long s and the Kelvin sign. The expected
    // counts below show that ſ matches s and the Kelvin sign does not match k.
    const QString czech = QStringLiteral("Šárka šla ŠÁRKA, ſ sedí, \u212A kelvin, Ěm žluťoučký kůň");
    // A row that no file contains, so the prefilter can skip it; most cases include it.
    const QueueItem absent{QStringLiteral("faktura"), QStringLiteral("FAKTURA"), {}};
    const QList<QueueCase> cases = {
        {"an earlier row makes a later row's find text",
         {{"a.txt", "abc abc"}, {"b.txt", "nothing"}},
         {{"b", "XY", {}}, absent, {"aXYc", "done", {}}, {"zz", "q", {}}}},
        {"an earlier row destroys a later row's find text",
         {{"a.txt", "cat dog"}},
         {{"cat", "cow", {}}, {"cat dog", "X", {}}, {"cow dog", "Y", {}}}},
        {"case ignored, Czech and folded letters, UTF-8",
         {{"u8.txt", czech.toUtf8()}, {"bom.txt", "\xEF\xBB\xBF" + czech.toUtf8()}},
         {{"šárka", "Jana", {}}, {"s", "5", {}}, {"k", "c", {}}, {"ěM", "em", {}}, absent, {"ŽLUŤOUČKÝ", "x", {}}},
         [](ReplaceOptions& o) { o.caseSensitive = false; }},
        {"case ignored in UTF-16 and cp1250",
         {{"le.txt", utf16le(czech)}, {"be.txt", utf16be(czech)}, {"ansi.txt", cp1250(QStringLiteral("ŠÁRKA a šárka"))}},
         {absent, {"šárka", "Jana", {}}, {"Jana Ě", "?", {}}, {"ſ", "s", {}}, {"ěm", "EM", {}}},
         [](ReplaceOptions& o) { o.caseSensitive = false; }},
        {"case kept in UTF-16 and cp1250",
         {{"le.txt", utf16le(czech)}, {"ansi.txt", cp1250(QStringLiteral("ŠÁRKA a šárka"))}},
         {{"šárka", "Jana", {}}, {"ŠÁRKA", "JANA", {}}, absent, {"Jana", "x", {}}}},
        {"only the first occurrence",
         {{"a.txt", "one one one two"}, {"b.txt", "two"}},
         {{"one", "two", {}}, {"two two", "no", {}}, {"two", "three", {}}, absent},
         [](ReplaceOptions& o) { o.onlyFirst = true; }},
        {"a special definition and an empty row among plain rows",
         {{"a.txt", "cat cut cot"}, {"b.txt", "none"}},
         {{"cut", "CUT", {}}, {"c[a-z]t»", "X", {8, 8}}, {QString(), "ignored", {}}, {"X X", "Y", {}}, absent},
         [](ReplaceOptions& o) { o.logging = true; }},
        {"the output encoding changes what later rows read",
         {{"a.txt", cp1250(QStringLiteral("čaj"))}},
         {{"aj", "ajík", {}}, {"ík", "IK", {}}, {"čajIK", "done", {}}, absent},
         [](ReplaceOptions& o) { o.outputChoice = 5; }},
        {"bytes that cannot be read in the chosen encoding",
         {{"ansi.txt", cp1250(QStringLiteral("čaj a káva"))}, {"cut.txt", "tea \xC4"}},
         {{"tea", "TEA", {}}, absent, {"káva", "x", {}}},
         [](ReplaceOptions& o) { o.inputChoice = 1; }},
        {"read as ANSI by choice",
         {{"u8.txt", QStringLiteral("čaj").toUtf8()}},
         {{"Ä", "A", {}}, absent, {"čaj", "x", {}}},
         [](ReplaceOptions& o) { o.inputChoice = 2; }},
        {"read-only, binary and missing files",
         {{"ro-a.txt", "cat"}, {"bin.dat", QByteArray("cat\0", 4)}, {"missing-c.txt", {}}, {"ok.txt", "cat"}},
         {{"cat", "dog", {}}, absent, {"dog", "cow", {}}}},
        {"only show, backup copies, trimmed replace text and line-end conversion",
         {{"a.txt", "one\r\ntwo"}, {"b.txt", "one"}},
         {{"one", "1", {}}, absent, {"two", "2", {}}},
         [](ReplaceOptions& o) {
             o.onlyShow = true;
             o.trimReplace = true;
             o.replaceText = QStringLiteral("x  ");
             o.lineEndConversion = true;
         }},
        {"backup copies next to the files",
         {{"a.txt", "one"}, {"b.txt", "two"}},
         {absent, {"one", "1", {}}, {"two", "2", {}}},
         [](ReplaceOptions& o) {
             o.backupOn = true;
             o.backupNextToFile = true;
         }},
        {"ask mode",
         {{"a.txt", "one two"}, {"b.txt", "two"}},
         {{"one", "1", {}}, absent, {"two", "2", {}}},
         [](ReplaceOptions& o) { o.ask = true; }},
    };
    // Each case is compared once here; two of them are compared again below so their fixed values
    // can be checked.
    for (const QueueCase& c : cases)
        compare(c);

    // The reference itself, for a few of them.
    const Outcome chain = compare(cases[0]);
    // In a.txt, "b" becomes "XY" twice, giving "aXYc aXYc". The absent row finds nothing, "aXYc"
    // then matches twice, and "zz" never matches. So a row can hit text that only an earlier row
    // wrote.
    EXPECT_EQ(chain.rows[1].counts, "2x 0x 2x 0x");
    EXPECT_EQ(chain.files["a.txt"], "done done");
    // Log lines show the temporary folder as <dir>, so they are the same for both runs.
    EXPECT_EQ(chain.log[0], "<dir>/a.txt (fronta 1) ...2x   \"b\" -> \"XY\"");
    const Outcome folded = compare(cases[2]);
    // For u8.txt: "šárka" hits Šárka and ŠÁRKA (2); "s" hits ſ and sedí but not š (2); "k" hits
    // kelvin, žluťoučký and kůň but not the Kelvin sign (3); "ěM" hits Ěm (1); the absent row hits
    // nothing (0); and "ŽLUŤOUČKÝ" also finds nothing (0), because the k row already turned that
    // word into žluťoučcý.
    EXPECT_EQ(folded.rows[1].counts, "2x 2x 3x 1x 0x 0x") << "ſ is an s, the Kelvin sign no k";
}

// Many files (no per-item log) and a row changed while the run goes on: each item reads its row
// when it gets to it, and a row that was absent everywhere is searched once it is changed.
TEST_F(QueueRunTest, ARowChangedDuringTheRunIsReadAtItsItem) {
    // Twenty files each holding "x new old", and three rows, of which the second, zzz, is found in
    // no file at the start.
    QueueCase c{"a row changed live", {}, {{"x", "y", {}}, {"zzz", "Z", {}}, {"old", "OLD", {}}}, {}, {}};
    for (int i = 0; i < 20; ++i)
        c.files.append({QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0')), "x new old"});
    c.onProgress = [](RecordingRunHost& host, int filesDone) {
        if (filesDone == 1) // the second file's first row is read already, its second not yet
            host.queue[1] = {"new", "NEW", {}};
        // From the fourth file on, the third row looks for "gone", which no file holds, so "old"
        // stays.
        if (filesDone == 3)
            host.queue[2] = {"gone", "-", {}};
    };
    const Outcome out = compare(c);
    EXPECT_EQ(out.files["f00.txt"], "y new OLD");
    EXPECT_EQ(out.files["f01.txt"], "y NEW OLD");
    EXPECT_EQ(out.files["f02.txt"], "y NEW OLD");
    EXPECT_EQ(out.files["f03.txt"], "y NEW old");
    EXPECT_EQ(out.files["f19.txt"], "y NEW old");
    // Row 1 (f00) hit x and old but not the original zzz; row 20 (f19) hit x and new but not gone.
    EXPECT_EQ(out.rows[1].counts, "1x 0x 1x");
    EXPECT_EQ(out.rows[20].counts, "1x 1x 0x");
    EXPECT_EQ(out.progress.size(), 20) << "one progress report per file, not per row";
}
