/*
 * Checks the plain functions behind the results list. They cover how a row's status decides which
 * filter it passes, which rows survive a filter or a stopped run, and which paths are shown or
 * uploaded. They also cover how rows become CSV bytes and an export file. Rows are built directly,
 * with no run behind them.
 */
#include "engine/ResultsView.h"

#include "support/EnvScope.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::engine;

namespace {

// Fills both encoding columns with ANSI and leaves counts empty unless given, since most tests
// vary only path and status.
ResultRow row(const char* path, const char* status, const char* counts = "") {
    return {QString::fromUtf8(path), QString::fromUtf8(status), QStringLiteral("ANSI"), QStringLiteral("ANSI"),
            QString::fromUtf8(counts)};
}

QStringList pathsOf(const QList<ResultRow>& rows) {
    QStringList paths;
    for (const ResultRow& r : rows) paths.append(r.path);
    return paths;
}

} // namespace

TEST(ResultsView, StatusTestsAreExact) {
    // Status matching is exact, with no trimming and no case folding. Only "OK" counts as changed,
    // every other status as unchanged, and only the two exact not-found texts stay out of Faulty.
    const struct {
        const char* status;
        bool changed, unchanged, faulty;
    } cases[] = {
        {"OK", true, false, false},
        {"text nenalezen", false, true, false},
        {"text not found", false, true, false},
        {"binární soubor", false, true, true},
        {"ok", false, true, true},
        {"OK ", false, true, true},
        {"Text nenalezen", false, true, true},
        {"", false, true, true},
    };
    for (const auto& c : cases) {
        const QString status = QString::fromUtf8(c.status);
        SCOPED_TRACE(c.status);
        EXPECT_TRUE(passesFilter(ResultsFilter::All, status));
        EXPECT_EQ(passesFilter(ResultsFilter::Changed, status), c.changed);
        EXPECT_EQ(passesFilter(ResultsFilter::Unchanged, status), c.unchanged);
        EXPECT_EQ(passesFilter(ResultsFilter::Faulty, status), c.faulty);
    }
}

TEST(ResultsView, FiltersAndCountersOfAMixedRun) {
    // Three changed, two without a find, one failed before any replacement, and one whose error
    // came after replacements were counted: the run counts it as changed (it is not among the
    // files without a replacement), the filters go by its status.
    const QList<ResultRow> snapshot{
        row("/d/1", "OK", "1x"),          row("/d/2", "text nenalezen", "0x"),
        row("/d/3", "OK", "2x"),          row("/d/4", "nelze zapisovat", "0x"),
        row("/d/5", "text not found"),    row("/d/6", "OK", "5x"),
        row("/d/7", "soubor je jen pro čtení", "3x"),
    };
    EXPECT_EQ(resultCounters(7, 3, 1), (ResultCounters{7, 4, 3, 1}));
    EXPECT_EQ(counterText(7), QStringLiteral("(7)"));

    EXPECT_EQ(pathsOf(filteredRows(snapshot, ResultsFilter::Changed)), (QStringList{"/d/1", "/d/3", "/d/6"}));
    // Every status other than "OK" passes Unchanged, so both not-found rows and both error rows
    // land there.
    EXPECT_EQ(pathsOf(filteredRows(snapshot, ResultsFilter::Unchanged)), (QStringList{"/d/2", "/d/4", "/d/5", "/d/7"}));
    // Faulty keeps only the rows whose status is neither OK nor a not-found text, here /d/4 and
    // /d/7.
    EXPECT_EQ(pathsOf(filteredRows(snapshot, ResultsFilter::Faulty)), (QStringList{"/d/4", "/d/7"}));
    EXPECT_EQ(filteredRows(snapshot, ResultsFilter::All), snapshot);
    // Whole rows travel, not only their paths.
    EXPECT_EQ(filteredRows(snapshot, ResultsFilter::Faulty).at(1), snapshot.at(6));
}

TEST(ResultsView, RowsWithoutAPathNeverPassAndNoMatchLeavesOneEmptyRow) {
    const QList<ResultRow> snapshot{row("/d/1", "OK"), row("", "binární soubor"), ResultRow{}};
    // The row with an empty path and the default row never pass, even where their status would.
    // When nothing passes, the result is one default row rather than an empty list, also for an
    // empty snapshot.
    EXPECT_EQ(filteredRows(snapshot, ResultsFilter::Faulty), QList<ResultRow>{ResultRow{}});
    EXPECT_EQ(filteredRows(snapshot, ResultsFilter::Unchanged), QList<ResultRow>{ResultRow{}});
    EXPECT_EQ(filteredRows({}, ResultsFilter::Changed), QList<ResultRow>{ResultRow{}});
}

TEST(ResultsView, StoppedRunDropsTrailingEmptyRowsButKeepsOne) {
    const struct {
        QList<ResultRow> rows;
        qsizetype kept;
    } cases[] = {
        {{row("/a", "OK"), row("/b", "OK"), {}, {}}, 2},
        {{row("/a", "OK"), {}, row("/c", "OK"), {}}, 3}, // only the end is trimmed
        {{{}, {}, {}}, 1},
        {{{}}, 1},
        {{}, 0},
    };
    // Only empty rows at the end are dropped, and at least one row is kept; an empty list stays at
    // 0.
    for (const auto& c : cases) EXPECT_EQ(rowsKeptAfterStop(c.rows), c.kept);
}

TEST(ResultsView, PathsForTheListAndForTheUpload) {
    const QList<ResultRow> rows{row("/a", "OK"), ResultRow{}, row("  ", ""), row(" /b ", "OK")};
    // shownPaths drops only empty paths and keeps blank and padded ones as they are. uploadPaths
    // also drops the blank one but does not trim " /b ".
    EXPECT_EQ(shownPaths(rows), (QStringList{"/a", "  ", " /b "}));
    EXPECT_EQ(uploadPaths(rows), (QStringList{"/a", " /b "}));
}

TEST(ResultsView, CsvIsAnsiWithoutBomAndQuotedWhereNeeded) {
    // The code-page variable is cleared for this test, so the bytes do not depend on the
    // environment it runs in.
    test::EnvScope codePage("QUORVEX_ANSI_CODEPAGE", nullptr);
    const QList<ResultRow> rows{
        {QStringLiteral("/home/eva/dopis č.1.txt"), QStringLiteral("OK"), QStringLiteral("UTF-8N"),
         QStringLiteral("ANSI"), QStringLiteral("3x")},
        {QStringLiteral("/x/\"q\".txt"), QStringLiteral("text nenalezen"), QStringLiteral("ANSI"), QString(), QStringLiteral("0x 1x")},
        {QStringLiteral("/x/日本.txt"), QString(), QString(), QString(), QString()},
    };
    // Fields are joined with ';' and each row ends in CR LF, with no byte-order mark first. A
    // field is quoted when it holds a space or a quote, inner quotes are doubled, and characters
    // the code page lacks become '?'.
    const QByteArray expected = QByteArray("\"/home/eva/dopis \xE8.1.txt\";OK;UTF-8N;ANSI;3x\r\n"
                                           "\"/x/\"\"q\"\".txt\";\"text nenalezen\";ANSI;;\"0x 1x\"\r\n"
                                           "/x/??.txt;;;;\r\n");
    EXPECT_EQ(resultsCsv(rows), expected);
    // No rows give no bytes at all, not even a line end.
    EXPECT_EQ(resultsCsv({}), QByteArray());
}

TEST(ResultsView, ExportFileIsWrittenWholeOrNotAtAll) {
    test::TempDir dir;
    QString error;
    const QString path = dir.file(QStringLiteral("qx_export1.csv"));
    ASSERT_TRUE(writeExportFile(path, "a;b\r\n", &error)) << error.toStdString();
    EXPECT_EQ(test::TempDir::read(path), QByteArray("a;b\r\n"));

    // Overwriting replaces the whole content.
    ASSERT_TRUE(writeExportFile(path, "c\r\n", &error));
    EXPECT_EQ(test::TempDir::read(path), QByteArray("c\r\n"));

    // A read-only file and a missing folder are reported, and the old file stays.
    QFile::setPermissions(path, QFile::ReadOwner);
    EXPECT_FALSE(writeExportFile(path, "d\r\n", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(test::TempDir::read(path), QByteArray("c\r\n"));
    // A path whose folder does not exist fails as well.
    EXPECT_FALSE(writeExportFile(dir.file(QStringLiteral("missing/qx_export1.csv")), "d", &error));
}
