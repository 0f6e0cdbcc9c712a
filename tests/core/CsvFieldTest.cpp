#include "core/CsvField.h"

#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvex;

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
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(csvField(c.cell), c.field);
    }
}

TEST(CsvField, LinesJoinBySemicolonAndEndWithCrLf) {
    EXPECT_EQ(csvText({{QStringLiteral("/a b.txt"), QStringLiteral("OK"), QString(), QStringLiteral("ANSI"), QStringLiteral("2x 1x")},
                       {QString(), QString()}}),
              QStringLiteral("\"/a b.txt\";OK;;ANSI;\"2x 1x\"\r\n;\r\n"));
    EXPECT_EQ(csvText({}), QString());
}

TEST(CsvField, ExportNamesCountUpAndTheLastOneIsReused) {
    test::TempDir dir;
    auto name = [&](int n) { return dir.file(QStringLiteral("qx_export%1.csv").arg(n)); };
    EXPECT_EQ(numberedExportPath(dir.path()), name(1));
    dir.write(QStringLiteral("qx_export1.csv"), "x");
    EXPECT_EQ(numberedExportPath(dir.path()), name(2));
    // A gap is filled before going higher.
    dir.write(QStringLiteral("qx_export3.csv"), "x");
    EXPECT_EQ(numberedExportPath(dir.path()), name(2));
    for (int n = 2; n <= kLastExportNumber; ++n) dir.write(QStringLiteral("qx_export%1.csv").arg(n), "");
    EXPECT_EQ(numberedExportPath(dir.path()), name(kLastExportNumber));
}
