/*
 * Checks the file-information helpers: lineEndText names the kinds of line end found in a block of
 * bytes, statisticsText and statisticsDialogHeight build the extension and encoding summary for a
 * set of paths, and readFileInformation fills a FileInformation from a file on disk. The
 * statistics tests pass a lambda in place of encoding detection, so only the counting and the
 * layout are tested. The view test writes its files through TempDir, one of them larger than
 * kViewLimit, to check where the text is cut and what the line-end field says then.
 */
#include "office/FileInformation.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quorvex::office;
using quorvex::test::TempDir;

namespace {

// The names come in a fixed order, CRLF then LF then CR, not in order of appearance: in "a\r\r\n"
// the lone CR comes first yet is listed last. A true larger flag only appends " ..." to what was
// found.
TEST(FileInformationTest, LineEndsOfTheFirstBytes) {
    struct Case {
        QByteArray bytes;
        bool larger;
        const char* expected;
    } cases[] = {
        {"", false, ""},
        {"no line end", false, ""},
        {"a\r\nb\nc\rd", false, "CRLF, LF, CR"},
        {"\nx", false, "LF"},
        {"a\r\r\n", false, "CRLF, CR"},   // a CR followed by a CR
        {"a\r", false, "CR"},             // a CR as the last byte read
        {"a\r\nb\r", false, "CRLF"},      // ... but not after a CRLF
        {"a\nb", true, "LF ..."},
    };
    // The streamed bytes name the failing case, since the table has no labels.
    for (const Case& c : cases)
        EXPECT_EQ(lineEndText(c.bytes, c.larger), QString::fromLatin1(c.expected)) << c.bytes.toStdString();
}

TEST(FileInformationTest, StatisticsOrderAndLayout) {
    // 41 extensions, the first of them on three files and one without extension; a dotted folder
    // gives no extension.
    QStringList paths{"/a/x.txt", "/b.d/README", "/a/y.TXT", "/a/z.txt"};
    for (int i = 0; i < 40; ++i)
        paths << QStringLiteral("/a/f.e%1").arg(i);
    // Every path gets "ANSI", so the encoding section has a single line, 44x ANSI, for all 4 + 40
    // paths.
    const QString text = statisticsText(paths, true, [](const QString&) { return QStringLiteral("ANSI"); });
    const QString pair = QStringLiteral("\n\r");
    // Extensions are upper-cased and grouped without regard to case, so x.txt and y.TXT count
    // together. Four entries go on a line that ends in ", ", and each line break is the pair \n\r.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Přípony zvolených souborů:\n\r3x TXT, 1x (bez přípony), 1x E0, 1x E1, \n\r"
                                               "1x E2, 1x E3, 1x E4, 1x E5, \n\r")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1x E37\n\r\n\r\n\rKódování zvolených souborů:\n\r44x ANSI\n\r")))
        << text.toStdString();
    // Of the 42 groups, TXT, the no-extension group and E0 to E37 fill the 40 places, so E38 and
    // E39 are dropped.
    EXPECT_FALSE(text.contains(QStringLiteral("E38"))) << "only 40 extensions are shown";
    // The height grows by 12 for each \n\r pair from a base of 130. By the same formula, the
    // English text below, with five pairs, would give 190.
    EXPECT_EQ(statisticsDialogHeight(text), 130 + 12 * int(text.count(pair)));

    // The exchange pass as it stands: not a plain sort by count.
    const QString english = statisticsText({"a.x", "b.y", "c.y", "d.z", "e.z", "f.z"}, false, [](const QString& p) {
        return p.startsWith(u'a') ? QStringLiteral("UTF-8") : QStringLiteral("binary");
    });
    // The input counts are X 1, Y 2 and Z 3, and the output lists them from the largest down. Each
    // encoding gets its own line.
    EXPECT_EQ(english, QStringLiteral("File extensions:\n\r3x Z, 2x Y, 1x X\n\r\n\rFile encodings:\n\r5x binary\n\r1x UTF-8\n\r"));
}

TEST(FileInformationTest, ViewShowsTheTextOrTheOfficeEntryAndAtMost16MB) {
    TempDir dir;
    // The UTF-8 bytes come to 8: Ž and ť take two each, l and u one each, and \r\n two.
    const QString utf8 = dir.write(QStringLiteral("a.txt"), QStringLiteral("Žluť\r\n").toUtf8());
    FileInformation info = readFileInformation(utf8);
    EXPECT_EQ(info.text, QStringLiteral("Žluť\r\n"));
    EXPECT_EQ(info.lineEnds, QStringLiteral("CRLF"));
    EXPECT_EQ(info.size, 8);
    EXPECT_TRUE(info.infoLine(true).startsWith(QStringLiteral("Soubor: a.txt      Velikost: 8      EOL: CRLF      Kódování: ")));
    EXPECT_TRUE(info.infoLine(false).startsWith(QStringLiteral("File: a.txt      Size: 8      EOL: CRLF      Encoding: ")));

    const QString docx = dir.write(QStringLiteral("r.DOCX"), TempDir::read(QStringLiteral(QUORVEX_TEST_DATA "/report.docx")));
    info = readFileInformation(docx);
    EXPECT_TRUE(info.text.contains(QStringLiteral("Příliš žluťoučký kůň"))) << info.text.toStdString();
    const QString broken = dir.write(QStringLiteral("b.xlsx"), "not a zip");
    info = readFileInformation(broken);
    // A file that is not a ZIP yields an error in both languages, and the Czech one names the full
    // path.
    EXPECT_TRUE(info.error.cs.startsWith(QStringLiteral("Chyba při kopírování ze souboru ") + broken + QStringLiteral(": ")));
    EXPECT_TRUE(info.error.en.startsWith(QStringLiteral("Error copying from file ")));

    // A UTF-8 file with BOM and an invalid byte: the binary-data note.
    info = readFileInformation(dir.write(QStringLiteral("bad.txt"), "\xEF\xBB\xBFok\xFF"));
    EXPECT_TRUE(info.binaryNote);

    // 17 MB of LF lines with a two-byte character across the 16 MB mark.
    QByteArray big = QStringLiteral("é").toUtf8() + QByteArray(kViewLimit - 3, 'a');
    for (qsizetype i = 99; i < big.size(); i += 100)
        big[i] = '\n';
    big += QStringLiteral("é").toUtf8() + QByteArray(1024 * 1024, 'b');
    const QString large = dir.write(QStringLiteral("big.txt"), big);
    info = readFileInformation(large);
    EXPECT_TRUE(info.cutShort);
    EXPECT_FALSE(info.binaryNote);
    // The expected length is one character for the first é plus kViewLimit - 3 single-byte
    // characters. The split é is therefore dropped rather than decoded, and binaryNote stays
    // false.
    EXPECT_EQ(info.text.size(), kViewLimit - 2);
    EXPECT_TRUE(info.text.startsWith(QStringLiteral("éaa")));
    EXPECT_EQ(info.lineEnds, QStringLiteral("LF ..."));
}

} // namespace
