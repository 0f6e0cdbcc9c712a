/*
 * Checks the CSV helpers on fixed cases. csvField quotes a cell only when it holds a blank, a
 * quote, a semicolon, a tab, a line break or another control character, and doubles any quote
 * inside. It also puts an apostrophe before a cell whose first character could start a formula.
 * csvLine and csvText join fields with semicolons and end each line with CR LF. numberedExportPath
 * picks a free export name, and csvImportPair reads back the first two fields of an imported line.
 */
#include "core/CsvField.h"

#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvex;

// Each case pairs a cell with the exact field expected. A null cell gives an empty field, and a
// comma stays unquoted because fields are separated by semicolons.
TEST(CsvField, QuotesOnlyCellsThatNeedIt) {
    const struct {
        QString cell;
        QString field;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("OK"), QStringLiteral("OK")},
        {QStringLiteral("/home/eva/a.txt"), QStringLiteral("/home/eva/a.txt")},
        {QStringLiteral("/home/eva/my notes.txt"), QStringLiteral("\"/home/eva/my notes.txt\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("\""), QStringLiteral("\"\"\"\"")},
        {QStringLiteral("a;b"), QStringLiteral("\"a;b\"")},
        {QStringLiteral("a\tb"), QStringLiteral("\"a\tb\"")},
        {QStringLiteral("a\r\nb"), QStringLiteral("\"a\r\nb\"")},
        {QStringLiteral("\x01"), QStringLiteral("\"\x01\"")},
        {QStringLiteral("žluťoučký,kůň"), QStringLiteral("žluťoučký,kůň")}, // letters above 127 are no reason
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE puts the cell into any failure message, so the failing row of the table can
        // be told apart.
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(csvField(c.cell), c.field);
    }
}

// Empty cells keep their place between semicolons, so a row of two empty cells comes out as a lone
// semicolon and CR LF. No rows at all give an empty string, not a bare line end.
TEST(CsvField, LinesJoinBySemicolonAndEndWithCrLf) {
    EXPECT_EQ(csvText({{QStringLiteral("/a b.txt"), QStringLiteral("OK"), QString(), QStringLiteral("ANSI"), QStringLiteral("2x 1x")},
                       {QString(), QString()}}),
              QStringLiteral("\"/a b.txt\";OK;;ANSI;\"2x 1x\"\r\n;\r\n"));
    EXPECT_EQ(csvText({}), QString());
}

// numberedExportPath returns qx_export<n>.csv in the folder for the lowest n, counting from 1,
// that names no existing file. Only when every number up to kLastExportNumber is taken does it
// return the last one again.
TEST(CsvField, ExportNamesCountUpAndTheLastOneIsReused) {
    test::TempDir dir;
    auto name = [&](int n) { return dir.file(QStringLiteral("qx_export%1.csv").arg(n)); };
    EXPECT_EQ(numberedExportPath(dir.path()), name(1));
    dir.write(QStringLiteral("qx_export1.csv"), "x");
    EXPECT_EQ(numberedExportPath(dir.path()), name(2));
    // A gap is filled before going higher.
    dir.write(QStringLiteral("qx_export3.csv"), "x");
    EXPECT_EQ(numberedExportPath(dir.path()), name(2));
    // With 1 already there, writing 2 up to kLastExportNumber leaves no free number.
    for (int n = 2; n <= kLastExportNumber; ++n) dir.write(QStringLiteral("qx_export%1.csv").arg(n), "");
    EXPECT_EQ(numberedExportPath(dir.path()), name(kLastExportNumber));
}

// Spreadsheets run a cell that starts like a formula; every exported cell is made plain text.
TEST(CsvField, CellsThatStartLikeAFormulaAreMadeText) {
    // The apostrophe goes in before quoting is decided. So +420 777 first becomes '+420 777 and is
    // then quoted for its blank, and a guarded cell holding quotes has them doubled inside the
    // outer pair.
    const struct {
        QString cell;
        QString field;
    } cases[] = {
        {QStringLiteral("=1+2.txt"), QStringLiteral("'=1+2.txt")},
        {QStringLiteral("+420 777"), QStringLiteral("\"'+420 777\"")}, // guarded, then quoted for its blank
        {QStringLiteral("-2x"), QStringLiteral("'-2x")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("=HYPERLINK(\"x\";\"y\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\"")},
        {QStringLiteral("\t=1"), QStringLiteral("\"'\t=1\"")},
        {QStringLiteral("\r=1"), QStringLiteral("\"'\r=1\"")},
        // Only the first character counts.
        {QStringLiteral("/x/=1+2.txt"), QStringLiteral("/x/=1+2.txt")},
        {QStringLiteral("a-b"), QStringLiteral("a-b")},
        {QStringLiteral("'"), QStringLiteral("'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(csvField(c.cell), c.field);
    }
    // Whole lines get the guard in every column.
    EXPECT_EQ(csvLine({QStringLiteral("=a"), QStringLiteral("OK"), QStringLiteral("-"), QStringLiteral("@b"), QStringLiteral("+1")}),
              QStringLiteral("'=a;OK;'-;'@b;'+1\r\n"));
}

// csvImportPair splits at semicolons outside a quoted field and returns the first two fields, with
// outer quotes removed and doubled quotes made single. Later fields are dropped, a missing second
// field is empty, and a line without a semicolon gives no pair.
TEST(CsvField, ImportedLinesGiveTheirFirstTwoFields) {
    const struct {
        QString line;
        std::optional<CsvPair> pair;
    } cases[] = {
        {QStringLiteral("a;b"), CsvPair{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a;b;c"), CsvPair{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a;"), CsvPair{QStringLiteral("a"), QString()}},
        {QStringLiteral(";"), CsvPair{}},
        {QStringLiteral("\"x;y\";z"), CsvPair{QStringLiteral("x;y"), QStringLiteral("z")}},
        {QStringLiteral("\"say \"\"hi\"\"\";b"), CsvPair{QStringLiteral("say \"hi\""), QStringLiteral("b")}},
        {QStringLiteral("a;\"b;c;d\""), CsvPair{QStringLiteral("a"), QStringLiteral("b;c;d")}},
        // Doubled quotes count towards the odd/even rule before they are made single.
        {QStringLiteral("\"a\"\";\"\"b\";c"), CsvPair{QStringLiteral("a\";\"b"), QStringLiteral("c")}},
        {QStringLiteral("\"\";x"), CsvPair{QString(), QStringLiteral("x")}},
        // A quote that never closes runs to the end of the line, quote included.
        {QStringLiteral("\"open;b;c"), CsvPair{QStringLiteral("\"open;b;c"), QString()}},
        {QStringLiteral("\";b"), CsvPair{QStringLiteral("\";b"), QString()}},
        // Quotes only count around the whole field.
        {QStringLiteral("a\"\"b;\"\""), CsvPair{QStringLiteral("a\"\"b"), QString()}},
        {QStringLiteral("no semicolon"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto pair = csvImportPair(c.line);
        // has_value is compared first with ASSERT, so the dereferences below run only when both
        // the result and the case hold a pair.
        ASSERT_EQ(pair.has_value(), c.pair.has_value());
        if (pair) {
            EXPECT_EQ(pair->first, c.pair->first);
            EXPECT_EQ(pair->second, c.pair->second);
        }
    }
}
