#include "settings/QueueFile.h"

#include "core/Base64Text.h"
#include "engine/MarkerColours.h"
#include "support/EnvScope.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvex;
using settings::QueueRow;
using test::TempDir;

namespace {

StyledText findWithMarker() {
    StyledText find;
    find.append(u"ab", Rgb{255, 255, 0});
    find.append(u"»", engine::markerColour(2), true);
    find.append(u"c\nd", Rgb{255, 255, 0});
    return find;
}

} // namespace

// Empty rows are not written (a row with only a replace text among them), and what is written
// comes back with its marker colour, its line break and its place.
TEST(QueueFile, RoundTripKeepsMarkerColoursAndSkipsEmptyRows) {
    TempDir dir;
    const QString path = dir.file("qxs_fronta.dat");
    const QList<QueueRow> rows{{findWithMarker(), StyledText::plain("nové")},
                               {StyledText{}, StyledText::plain("only a replace text")},
                               {StyledText::plain("x;y,z"), StyledText{}}};
    ASSERT_TRUE(settings::writeQueueFile(path, rows));

    const QByteArray written = TempDir::read(path);
    EXPECT_EQ(written, (richedit2base64(rows[0].find) + "," + richedit2base64(rows[0].replace) + "\r\n" +
                        richedit2base64(rows[2].find) + "," + richedit2base64(rows[2].replace) + "\r\n")
                           .toLatin1());

    const settings::QueueFileRead read = settings::readQueueFile(path);
    ASSERT_TRUE(read.exists && read.readable);
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows[0].find.text, rows[0].find.text);
    EXPECT_EQ(engine::readSpecialDefinition(read.rows[0].find).kind, 2);
    EXPECT_EQ(engine::readSpecialDefinition(read.rows[0].find).markerPos, 3);
    EXPECT_EQ(read.rows[0].replace.text, QString::fromUtf8("nové"));
    EXPECT_EQ(read.rows[1].find.text, QStringLiteral("x;y,z"));
    EXPECT_TRUE(read.rows[1].replace.text.isEmpty());
    EXPECT_TRUE(read.undecodable.isEmpty());
}

// A line without "," is an empty row at its place; a field that is no Base64 leaves its text
// empty and is reported, the rest of the line and of the file still count.
TEST(QueueFile, LinesKeepTheirPlaceWhenTheyCannotBeRead) {
    TempDir dir;
    const QString good = richedit2base64(StyledText::plain("a")) + "," + richedit2base64(StyledText::plain("b"));
    const QString path = dir.write("q.dat", (good + "\r\nno comma here\r\n%%%not base64," +
                                             richedit2base64(StyledText::plain("kept")) + "\n" + good + "\r\n")
                                                .toLatin1());
    const settings::QueueFileRead read = settings::readQueueFile(path);
    ASSERT_TRUE(read.readable);
    ASSERT_EQ(read.rows.size(), 4);
    EXPECT_EQ(read.rows[0].find.text, "a");
    EXPECT_TRUE(read.rows[1].isEmpty());
    EXPECT_TRUE(read.rows[1].replace.text.isEmpty());
    EXPECT_TRUE(read.rows[2].find.text.isEmpty());
    EXPECT_EQ(read.rows[2].replace.text, "kept");
    EXPECT_EQ(read.rows[3].replace.text, "b");
    EXPECT_EQ(read.undecodable, QList<int>{2});
}

TEST(QueueFile, MissingAndEmptyFilesGiveNoRows) {
    TempDir dir;
    const settings::QueueFileRead missing = settings::readQueueFile(dir.file("none.dat"));
    EXPECT_FALSE(missing.exists);
    const settings::QueueFileRead empty = settings::readQueueFile(dir.write("empty.dat", ""));
    EXPECT_TRUE(empty.exists);
    EXPECT_FALSE(empty.readable);
    EXPECT_TRUE(empty.rows.isEmpty());
}

// A file without any write permission bit is read-only for root too, so this holds for everyone.
TEST(QueueFile, AFailedSaveKeepsTheOldFile) {
    TempDir dir;
    const QString path = dir.write("qxs_fronta.dat", "old line\r\n");
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0444), 0);
    QString reason;
    EXPECT_FALSE(settings::writeQueueFile(path, {{StyledText::plain("new"), StyledText{}}}, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(TempDir::read(path), "old line\r\n");
    ::chmod(path.toLocal8Bit().constData(), 0644);
}

// The byte-order mark decides the encoding; without one the ANSI code page reads the bytes.
// Lines end at CR LF, LF or CR, and the break at the very end starts no further line.
TEST(QueueCsv, ByteOrderMarkOrAnsiCodePage) {
    test::EnvScope codePage("QUORVEX_ANSI_CODEPAGE", nullptr); // Windows-1250
    const QString first = QString::fromUtf8("žluť;kůň");
    const QStringList expected{first, "a;b", "c;d"};
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    for (const QChar c : first + "\r\na;b\nc;d\r\n") {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + first.toUtf8() + "\r\na;b\nc;d\r\n"},
        {"UTF-16 LE", utf16le},
        {"UTF-16 BE", utf16be},
        {"Windows-1250", "\x9El\x75\x9D;k\xF9\xF2\ra;b\r\nc;d"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = settings::readCsvLines(dir.write("in.csv", c.bytes));
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, expected);
    }
    EXPECT_FALSE(settings::readCsvLines(dir.file("missing.csv")).has_value());
}

// Rows come from the first two fields of each line; a line without ";" stops the import there
// with an empty row of its own, and the rows before it stay.
TEST(QueueCsv, ALineWithoutSemicolonStopsTheImport) {
    const settings::CsvImport import =
        settings::queueRowsFromCsv({"a;b;ignored", "\"x;y\";\"say \"\"hi\"\"\"", "no semicolon", "c;d"});
    ASSERT_EQ(import.rows.size(), 3);
    EXPECT_EQ(import.rows[0], (QueueRow{StyledText::plain("a"), StyledText::plain("b")}));
    EXPECT_EQ(import.rows[1], (QueueRow{StyledText::plain("x;y"), StyledText::plain("say \"hi\"")}));
    EXPECT_TRUE(import.rows[2].isEmpty());
    EXPECT_EQ(import.stoppedAt, 2);

    const settings::CsvImport whole = settings::queueRowsFromCsv({"a;", ";b"});
    EXPECT_FALSE(whole.stoppedAt.has_value());
    ASSERT_EQ(whole.rows.size(), 2);
    EXPECT_TRUE(whole.rows[1].isEmpty()); // no find text: an empty row, its replace text kept
    EXPECT_EQ(whole.rows[1].replace.text, "b");
}
