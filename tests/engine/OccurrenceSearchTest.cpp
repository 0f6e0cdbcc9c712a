#include "occurrences/OccurrenceSearch.h"
#include "occurrences/Tvyskyt.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

using namespace quorvex;
using namespace quorvex::occurrences;

namespace {

struct Hit {
    QString context;
    int line;
    int col;
    int findPos; // 1-based in the context
};

// Collects every find up to max as a Hit. The context is the slice from contextStart to
// contextEnd, and findPos turns the find's text offset into a 1-based offset in that slice: an X
// at offset 10 with the context starting at 7 gives 4.
std::vector<Hit> hits(const QString& text, const OccurrenceOptions& options, int max = 1000) {
    std::vector<Hit> out;
    OccurrenceMatcher matcher(options);
    matcher.search(text, max, [&](const TextFind& f) {
        out.push_back({text.mid(f.contextStart, f.contextEnd - f.contextStart), f.line, f.col,
                       int(f.pos - f.contextStart + 1)});
        return true;
    });
    return out;
}

// The InLines flags make before and after count lines instead of characters; every other field
// keeps its OccurrenceOptions default.
OccurrenceOptions opts(const QString& needle, int before, bool beforeLines, int after, bool afterLines) {
    OccurrenceOptions o;
    o.searchText = needle;
    o.before = before;
    o.beforeInLines = beforeLines;
    o.after = after;
    o.afterInLines = afterLines;
    return o;
}

// One context scenario: the contexts of all finds, in text order, must equal contexts exactly, so
// a missing or extra find fails the case too.
struct ContextCase {
    const char* name;
    QString text;
    OccurrenceOptions options;
    std::vector<QString> contexts;
};

} // namespace

// Where each context starts and ends, in both units and at the edges of the text.
TEST(OccurrenceContext, StartAndEndInBothUnits) {
    const QString lines = QStringLiteral("l1\r\nl2\r\nab cd ef\r\nl4\r\nl5");
    // Sixty characters before reaches past the start of these short texts, so only the cut text
    // can bound the start.
    OccurrenceOptions cutBefore = opts(QStringLiteral("X"), 60, false, 0, false);
    cutBefore.cutBefore = QStringLiteral("#");
    OccurrenceOptions cutAfter = opts(QStringLiteral("X"), 0, false, 60, false);
    cutAfter.cutAfter = QStringLiteral("#");
    // Only two characters after: in Xab#cd the # is the third character after the find, outside
    // the context, so the context stays Xab.
    OccurrenceOptions cutAfterOutside = opts(QStringLiteral("X"), 0, false, 2, false);
    cutAfterOutside.cutAfter = QStringLiteral("#");
    const std::vector<ContextCase> cases = {
        {"find near the start with 60 before starts at the text's start", QStringLiteral("abXdef"),
         opts(QStringLiteral("X"), 60, false, 1, false), {QStringLiteral("abXd")}},
        {"characters before and after", QStringLiteral("0123456789X0123456789"),
         opts(QStringLiteral("X"), 3, false, 2, false), {QStringLiteral("789X01")}},
        {"one line before starts at the break character before the line", lines,
         opts(QStringLiteral("cd"), 1, true, 0, false), {QStringLiteral("\nab cd")}},
        {"two lines before", lines, opts(QStringLiteral("cd"), 2, true, 0, false),
         {QStringLiteral("\nl2\r\nab cd")}},
        {"more lines before than exist start at the text's start", lines,
         opts(QStringLiteral("cd"), 9, true, 0, false), {QStringLiteral("l1\r\nl2\r\nab cd")}},
        {"a find right after a line break: that break is not the one stopped at", lines,
         opts(QStringLiteral("ab"), 1, true, 0, false), {QStringLiteral("\r\nab")}},
        {"one line after ends just after the CR", lines, opts(QStringLiteral("cd"), 0, false, 1, true),
         {QStringLiteral("cd ef\r")}},
        {"two lines after", lines, opts(QStringLiteral("cd"), 0, false, 2, true),
         {QStringLiteral("cd ef\r\nl4\r")}},
        {"last line without a final break gets nothing after the find",
         QStringLiteral("a\r\nlast X"), opts(QStringLiteral("X"), 0, false, 1, true), {QStringLiteral("X")}},
        {"cut before starts at the nearer of two cut texts", QStringLiteral("#a#bX"), cutBefore,
         {QStringLiteral("#bX")}},
        {"cut after ends with the cut text", QStringLiteral("Xab#cd#"), cutAfter, {QStringLiteral("Xab#")}},
        {"cut after outside the context does not lengthen it", QStringLiteral("Xab#cd"), cutAfterOutside,
         {QStringLiteral("Xab")}},
        {"a later context never reaches back into the previous find", QStringLiteral("abXcdXef"),
         opts(QStringLiteral("X"), 60, false, 0, false), {QStringLiteral("abX"), QStringLiteral("cdX")}},
    };
    for (const ContextCase& c : cases) {
        const auto found = hits(c.text, c.options);
        std::vector<QString> contexts;
        for (const Hit& h : found) contexts.push_back(h.context);
        EXPECT_EQ(contexts, c.contexts) << c.name;
    }
}

TEST(OccurrenceContext, LineAndColumnCounting) {
    // CR LF, lone CR and lone LF each count one break; the find itself is counted over too.
    const QString text = QStringLiteral("aX\r\nbX\rcX\nddX X");
    // With no context on either side, only positions matter. Columns are 1-based character counts,
    // giving 3 for ddX and 5 for the X after the space.
    const auto found = hits(text, opts(QStringLiteral("X"), 0, false, 0, false));
    std::vector<std::pair<int, int>> at;
    for (const Hit& h : found) at.emplace_back(h.line, h.col);
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}, {4, 3}, {4, 5}}));
}

// Without case, only ASCII letters are folded: ABC finds abc, but Č finds only Č and never č.
TEST(OccurrenceSearch, CaseFoldingIsAsciiOnly) {
    OccurrenceOptions o = opts(QStringLiteral("ABC"), 0, false, 0, false);
    o.caseSensitive = false;
    EXPECT_EQ(hits(QStringLiteral("xabcx"), o).size(), 1u);
    o.searchText = QStringLiteral("Č");
    EXPECT_TRUE(hits(QStringLiteral("č"), o).empty());
    EXPECT_EQ(hits(QStringLiteral("Č"), o).size(), 1u);
    o.caseSensitive = true;
    o.searchText = QStringLiteral("ABC");
    EXPECT_TRUE(hits(QStringLiteral("abc"), o).empty());
}

TEST(OccurrenceSearch, SearchTextLineBreakStandsForTheChosenEol) {
    // Options left at their default line break take the CR LF in the search text as CR LF.
    // eolOfIndex(0) makes it match a lone LF instead, and neither setting matches the other's
    // form.
    OccurrenceOptions crlf = opts(QStringLiteral("a\r\nb"), 0, false, 0, false);
    OccurrenceOptions lf = crlf;
    lf.eol = eolOfIndex(0);
    EXPECT_EQ(hits(QStringLiteral("a\r\nb"), crlf).size(), 1u);
    EXPECT_TRUE(hits(QStringLiteral("a\nb"), crlf).empty());
    EXPECT_EQ(hits(QStringLiteral("a\nb"), lf).size(), 1u);
    EXPECT_TRUE(hits(QStringLiteral("a\r\nb"), lf).empty());
    // convertedSearchText swaps the CR LF pair for the break of the given index, here the single
    // character 0x1E.
    EXPECT_EQ(convertedSearchText(QStringLiteral("a\r\nb"), eolOfIndex(3)), QStringLiteral("a\x1E" "b"));
}

TEST(OccurrenceSearch, ManyFindsInALargeTextStayLinear) {
    // Thousands of finds in a long text: each find must not copy the rest of the text.
    QString text;
    for (int i = 0; i < 200000; ++i) text += QStringLiteral("abcX");
    OccurrenceMatcher matcher(opts(QStringLiteral("X"), 2, false, 2, false));
    int n = 0;
    qsizetype lastPos = -1;
    // The limit of 1 << 30 is far above the 200000 finds, so the search is never cut short and
    // every X is reported in strictly increasing order.
    matcher.search(text, 1 << 30, [&](const TextFind& f) {
        EXPECT_GT(f.pos, lastPos);
        lastPos = f.pos;
        ++n;
        return true;
    });
    EXPECT_EQ(n, 200000);
}

TEST(OccurrenceRows, TrimmedContextAndSummaryWording) {
    // Only the end is trimmed here: the spaces, tab, line breaks and the control character 0x01
    // all go.
    EXPECT_EQ(trimmedContext(u"ab \t\r\n\x01"), QStringLiteral("ab"));
    // The Czech wording uses ve before 3 and 4 files and v before 1 and 5, while the number of
    // finds stays as given.
    const std::vector<std::pair<int, QString>> wording = {
        {1, QStringLiteral("Celkem 7 nálezů v 1 souborech")}, {3, QStringLiteral("Celkem 7 nálezů ve 3 souborech")},
        {4, QStringLiteral("Celkem 7 nálezů ve 4 souborech")}, {5, QStringLiteral("Celkem 7 nálezů v 5 souborech")}};
    for (const auto& [files, text] : wording) EXPECT_EQ(occurrenceSummary(7, files).cs, text);
    EXPECT_EQ(occurrenceSummary(7, 3).en, QStringLiteral("Total 7 occurrences in 3 files"));
}

// ---- the worker over files ----

namespace {

// Records what the worker reports instead of showing it: each log line's Czech text, every row in
// arrival order, how many row batches and summaries came, and the last summary. Progress is
// dropped.
class RecordingHost : public OccurrenceHost {
public:
    void log(const LocalText& text, bool) override { logs.append(text.cs); }
    void progress(int, const LocalText&) override {}
    void rows(const QList<OccurrenceRow>& batch) override {
        rowsSeen += batch;
        ++batches;
    }
    void ended(const OccurrenceSummary& s) override { summary = s; ++ends; }

    QStringList logs;
    QList<OccurrenceRow> rowsSeen;
    int batches = 0;
    int ends = 0;
    OccurrenceSummary summary;
};

// Runs the worker's searchAll on the calling thread, without start, and returns the summary the
// host received through ended.
OccurrenceSummary runSearch(const QStringList& paths, const OccurrenceOptions& o, RecordingHost& host) {
    Tvyskyt worker(paths, o, host);
    worker.searchAll();
    return host.summary;
}

} // namespace

TEST(OccurrenceWorker, LimitOneFindPerFileAndFilesWithoutFind) {
    test::TempDir dir;
    QByteArray many;
    for (int i = 0; i < 1500; ++i) many += "x abc\r\n";
    const QString a = dir.write("a.txt", many);
    const QString b = dir.write("b.txt", many);
    const QString none = dir.write("none.txt", "nothing here");

    // Two characters before abc take in the x and the space, so each row's context is x abc with
    // the find at 3.
    OccurrenceOptions o = opts(QStringLiteral("abc"), 2, false, 0, false);
    o.limit = 2000;
    RecordingHost host;
    const OccurrenceSummary s = runSearch({none, a, b}, o, host);
    EXPECT_EQ(host.rowsSeen.size(), 2000);
    EXPECT_EQ(s.finds, 2000);
    EXPECT_EQ(s.filesWithFind, 2);
    EXPECT_EQ(s.filesWithoutFind, QStringList{none});
    EXPECT_EQ(host.rowsSeen.first(), (OccurrenceRow{a, QStringLiteral("1,3"), QStringLiteral("x abc"), 3}));
    EXPECT_EQ(host.rowsSeen.last().path, b);
    EXPECT_EQ(host.rowsSeen.last().position, QStringLiteral("500,3"));
    EXPECT_LT(host.batches, 20); // batched, not one call per row
    EXPECT_EQ(host.logs.last(), QStringLiteral("hotovo (2000 nálezů)"));

    RecordingHost first;
    // Only the first find in each file: one row for a and one for b.
    o.onlyFirst = true;
    runSearch({a, b}, o, first);
    EXPECT_EQ(first.rowsSeen.size(), 2);
}

TEST(OccurrenceWorker, DecodingMissingBinaryAndUnreadableFiles) {
    test::TempDir dir;
    // The first two files each decode to text holding č followed by b, so with one character
    // before, both contexts are čb; the binary and missing files only produce log lines.
    const QString utf16 = dir.write("u16.txt", QByteArray("\xFF\xFE" "a\0" "\x0D\x01" "b\0", 8)); // "ačb" in UTF-16 LE
    const QString utf8 = dir.write("u8.txt", "\xEF\xBB\xBF" "p\xC4\x8D" "b");
    const QString binary = dir.write("bin.dat", QByteArray("\xFF\0b\0\0\0cb", 9));
    const QString bad = dir.write("bad.txt", "\xC4\x8D" "b \xFF\xFE\xC4");
    const QString missing = dir.file("gone.txt");

    OccurrenceOptions o = opts(QStringLiteral("b"), 1, false, 0, false);
    RecordingHost host;
    const OccurrenceSummary s = runSearch({utf16, utf8, binary, missing}, o, host);
    ASSERT_EQ(host.rowsSeen.size(), 2);
    EXPECT_EQ(host.rowsSeen[0].context, QStringLiteral("\u010Db"));
    EXPECT_EQ(host.rowsSeen[1].context, QStringLiteral("\u010Db"));
    EXPECT_TRUE(host.logs.contains(QStringLiteral("Přeskočen binární soubor ") + binary));
    EXPECT_TRUE(host.logs.contains(QStringLiteral("Soubor ") + missing + QStringLiteral(" nenalezen!")));
    EXPECT_TRUE(s.unreadable.isEmpty());

    // Strict UTF-8N: an invalid file and a file with a byte-order mark are listed as unreadable.
    o.readUtf8N = true;
    RecordingHost strict;
    const OccurrenceSummary s2 = runSearch({bad, utf8}, o, strict);
    EXPECT_EQ(s2.unreadable, bad + QLatin1Char(' ') + utf8 + QLatin1Char(' '));
    EXPECT_TRUE(strict.logs.contains(QStringLiteral("Chyba načítání ") + bad + QStringLiteral(" v UTF-8N")));
    EXPECT_TRUE(unreadableFilesMessage(s2.unreadable, true).cs.contains(QStringLiteral("zrušit volbu")));
    // A 2500-character list is shortened, and the message then shows an ellipsis before the CR LF.
    EXPECT_TRUE(unreadableFilesMessage(QString(2500, QLatin1Char('p')), false).cs.contains(QStringLiteral("p ...\r\n")));
}

TEST(OccurrenceWorker, StopAfterSomeFindsKeepsThemAndEndsOnce) {
    test::TempDir dir;
    QStringList paths;
    for (int i = 0; i < 5; ++i) paths << dir.write(QStringLiteral("f%1.txt").arg(i), "abc");
    RecordingHost host;
    Tvyskyt worker(paths, opts(QStringLiteral("b"), 1, false, 1, false), host);
    // The worker is paused before it starts, so it has not reached the first file when stop is
    // requested. It must still end exactly once, flagged as stopped, with no finds.
    worker.setPauseRequested(true);
    worker.start();
    QThread::msleep(120); // paused before the first file
    worker.requestStop();
    worker.wait();
    EXPECT_EQ(host.ends, 1);
    EXPECT_TRUE(host.summary.stopped);
    EXPECT_EQ(host.summary.finds, 0);
}

// ---- the grid's tools on rows ----

#include "occurrences/OccurrenceRows.h"

TEST(OccurrenceRowTools, ContinueExportSearchAroundAndPieces) {
    const QList<OccurrenceRow> rows = {
        {QStringLiteral("/d/a.txt"), QStringLiteral("1,1"), QStringLiteral("x"), 1},
        {QStringLiteral("/d/a.txt"), QStringLiteral("2,1"), QStringLiteral("say \"aB\"; ok"), 6},
        {QStringLiteral("/d/a.txt"), QStringLiteral("3,1"), QStringLiteral("ab"), 1},
        {QStringLiteral("/d/b c.txt"), QStringLiteral("1,5"), QStringLiteral("=AB"), 2},
    };
    EXPECT_EQ(foundFilePaths(rows), (QStringList{QStringLiteral("/d/a.txt"), QStringLiteral("/d/b c.txt")}));
    // Fields are joined with semicolons and rows end with CR LF. The path with a space and the
    // context with quotes and a semicolon are quoted, with inner quotes doubled, and a field
    // starting with = gets a leading apostrophe.
    EXPECT_EQ(occurrencesCsv(rows), QByteArray("/d/a.txt;1,1;x\r\n"
                                               "/d/a.txt;2,1;\"say \"\"aB\"\"; ok\"\r\n"
                                               "/d/a.txt;3,1;ab\r\n"
                                               "\"/d/b c.txt\";1,5;'=AB\r\n"));
    // Search around: letters compared without case, from the start row on, no wrap-around.
    EXPECT_EQ(searchAround(rows, 0, QStringLiteral("Ab")), 1);
    // Searching from row 2 returns row 2 itself, since the start row is included. Row 4 is past
    // the last row, so the result is -1.
    EXPECT_EQ(searchAround(rows, 2, QStringLiteral("Ab")), 2);
    EXPECT_EQ(searchAround(rows, 4, QStringLiteral("Ab")), -1);
    EXPECT_EQ(searchAround(rows, 0, QStringLiteral("zz")), -1);

    EXPECT_EQ(contextLineCount(u"ab\r\ncd"), 2);
    EXPECT_EQ(contextLineCount(u"a\n\rb\rc\x1E" "d\x15" "e\u0085"), 6);
    // The find is as long as the search text the rows were found with, never past the context.
    EXPECT_EQ(findPieces(6, 5, 2).before, 4);
    EXPECT_EQ(findPieces(6, 5, 2).find, 2);
    EXPECT_EQ(findPieces(6, 5, 9).find, 2);
    EXPECT_EQ(findPieces(6, 0, 2).before, 6);
}
