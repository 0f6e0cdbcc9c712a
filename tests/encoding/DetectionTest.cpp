#include "encoding/EncodingDetection.h"
#include "encoding/TextEncoding.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quorvex::encoding;
using quorvex::test::TempDir;

namespace {

QByteArray bytes(const char* s, qsizetype n) {
    return QByteArray(s, n);
}
QByteArray repeat(char c, qsizetype n) {
    return QByteArray(n, c);
}

struct DetectionCase {
    const char* what;
    QByteArray content;
    QString expected;
};

// Two windows of 128 bytes: the lead byte C5 is the last byte of the first window and its
// continuation byte the first of the second, so that pair must not count; one ASCII+continuation
// pair in the second window then tips the count towards ANSI.
QByteArray splitPairAcrossWindows() {
    QByteArray b = repeat('a', 127);
    b += '\xC5';
    b += '\x99';
    b += "a\xA0";
    return b;
}

std::vector<DetectionCase> detectionCases() {
    const QByteArray czechUtf8 = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy").toUtf8();
    const QByteArray czech1250 = "P\xF8\xED\x6C\x69\x9A \x9El\x9Dou\xE8k\xFD k\xF9\xF2";
    return {
        {"empty file", {}, EncodingName::Ansi},
        {"plain ASCII", "Hello, world\r\n", EncodingName::Utf8NOrAnsi},
        {"UTF-8 text without BOM", czechUtf8, EncodingName::Utf8NOrAnsi},
        {"UTF-8 BOM then invalid bytes", bytes("\xEF\xBB\xBF\xFF\xFE\x80", 6), EncodingName::Utf8},
        {"UTF-16 LE BOM",
         bytes("\xFF\xFE"
               "a\0",
               4),
         EncodingName::Unicode},
        {"UTF-32 LE BOM reads as UTF-16 LE", bytes("\xFF\xFE\0\0a\0\0\0", 8), EncodingName::Unicode},
        {"UTF-16 BE BOM", bytes("\xFE\xFF\0a", 4), EncodingName::UnicodeBE},
        {"half a UTF-8 BOM", bytes("\xEF\xBB", 2), EncodingName::Ansi},
        {"one byte FF", bytes("\xFF", 1), EncodingName::Ansi},
        {"Windows-1250 text", czech1250, EncodingName::AnsiOrUtf8N},
        {"continuations after ASCII outweigh lead pairs",
         "a\x9A"
         "b\xA0\xC5\x99",
         EncodingName::AnsiOrUtf8N},
        {"pair count passes, one invalid sequence", czechUtf8 + "\xC0\xAF", EncodingName::Ansi},
        {"pair count passes, invalid, zero byte early", czechUtf8 + bytes("\0\xFF", 2), EncodingName::Binary},
        {"UTF-8 cut off at the end", czechUtf8 + "\xE2\x82", EncodingName::Ansi},
        {"ASCII with zero bytes (UTF-16 without BOM)", bytes("a\0b\0c\0", 6), EncodingName::Utf8NOrAnsi},
        {"UTF-8 with zero bytes stays UTF-8N", czechUtf8 + bytes("\0\0", 2), EncodingName::Utf8NOrAnsi},
        {"binary bytes", bytes("\0\x01\x02\xFF\xFE\x90", 6), EncodingName::Binary},
        {"ANSI with a zero byte", czech1250 + bytes("\0", 1), EncodingName::Binary},
        {"pair split across windows is not counted", splitPairAcrossWindows(), EncodingName::AnsiOrUtf8N},
        {"zero byte at offset 999 is binary", repeat('\xE8', 999) + bytes("\0", 1), EncodingName::Binary},
        {"zero byte at offset 1000 is not", repeat('\xE8', 1000) + bytes("\0", 1), EncodingName::Ansi},
        {"ANSI, zero byte at offset 1000", QByteArray("a\x9A").repeated(500) + bytes("\0", 1),
         EncodingName::AnsiOrUtf8N},
        {"UTF-8 surrogate encoding is invalid", bytes("\xED\xA0\x80", 3), EncodingName::Ansi},
        {"UTF-8 overlong slash is invalid", bytes("ab\xE0\x80\xAF", 5), EncodingName::Ansi},
    };
}

} // namespace

// The in-memory rules and the single-pass file detection must agree on every case.
TEST(EncodingDetection, NamesOfByteSequences) {
    TempDir dir;
    int n = 0;
    for (const auto& c : detectionCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detectEncodingNameOf(c.content), c.expected);
        const QString path = dir.write(QStringLiteral("f%1.txt").arg(n++), c.content);
        EXPECT_EQ(DetectEncodingName(path), c.expected);
        EXPECT_FALSE(DetectEncoding(path).readError);
    }
}

// Large files pass through several read blocks: sequences cut by a block border must be joined,
// and a fault far behind the first block must still be seen.
TEST(EncodingDetection, LargeFilesAcrossReadBlocks) {
    TempDir dir;
    const qsizetype block = qsizetype(1) << 20;
    const QByteArray zcaron = QStringLiteral("ž").toUtf8();

    QByteArray straddling = repeat('a', block - 1) + zcaron + repeat('b', 5000);
    EXPECT_EQ(DetectEncodingName(dir.write("straddle.txt", straddling)), EncodingName::Utf8NOrAnsi);

    QByteArray exactBlock = repeat('x', block);
    EXPECT_EQ(DetectEncodingName(dir.write("exact.txt", exactBlock)), EncodingName::Utf8NOrAnsi);

    QByteArray badAtEnd;
    for (int i = 0; i < 250000; ++i)
        badAtEnd += zcaron + "abcdefgh";
    badAtEnd += "\xFF";
    ASSERT_GT(badAtEnd.size(), 2 * block);
    EXPECT_EQ(DetectEncodingName(dir.write("bad_end.txt", badAtEnd)), EncodingName::Ansi);

    QByteArray cutAtEnd = repeat('c', 3 * block) + "\xF0\x9F\x98";
    EXPECT_EQ(DetectEncodingName(dir.write("cut_end.txt", cutAtEnd)), EncodingName::Ansi);

    // Windows-1250 far behind the first block: the pair count sees it, the early zero test doesn't.
    QByteArray ansiLate = repeat('d', 2 * block) + QByteArray("a\x9A").repeated(50);
    EXPECT_EQ(DetectEncodingName(dir.write("ansi_late.txt", ansiLate)), EncodingName::AnsiOrUtf8N);
}

TEST(EncodingDetection, SingleRulesOnFiles) {
    TempDir dir;
    const QString missing = dir.file("missing.txt");
    EXPECT_EQ(zjistiKodovani(missing), EncodingName::NotFound);
    EXPECT_FALSE(FileMayBeUTF8(missing));
    EXPECT_EQ(DetectEncodingName(missing), EncodingName::NotFound);
    EXPECT_FALSE(DetectEncoding(missing).readError);

    // The BOM test alone does not look past the mark or decode anything.
    EXPECT_EQ(zjistiKodovani(dir.write("u8.txt", "\xEF\xBB\xBFx")), EncodingName::Utf8);
    EXPECT_EQ(zjistiKodovani(dir.write("le.txt", "\xFF\xFEx")), EncodingName::Unicode);
    EXPECT_EQ(zjistiKodovani(dir.write("be.txt", "\xFE\xFFx")), EncodingName::UnicodeBE);
    EXPECT_EQ(zjistiKodovani(dir.write("bin.txt", bytes("\0\0\xFF", 3))), EncodingName::AnsiOrUtf8N);
    EXPECT_EQ(zjistiKodovani(dir.write("empty.txt", {})), EncodingName::AnsiOrUtf8N);

    EXPECT_TRUE(FileMayBeUTF8(dir.write("ascii.txt", "plain")));
    EXPECT_TRUE(FileMayBeUTF8(dir.file("empty.txt")));
    EXPECT_FALSE(FileMayBeUTF8(dir.write("ansi.txt", "a\x9A")));

    EXPECT_TRUE(IsTextFile(dir.file("empty.txt")));
    EXPECT_FALSE(IsTextFile(dir.write("z999.bin", repeat('a', 999) + bytes("\0", 1))));
    EXPECT_TRUE(IsTextFile(dir.write("z1000.bin", repeat('a', 1000) + bytes("\0", 1))));
}

// Things that exist but are no readable file: a clear result, no exception, no hang.
TEST(EncodingDetection, PathsThatAreNoRegularFile) {
    TempDir dir;
    const EncodingDetection folder = DetectEncoding(dir.path());
    EXPECT_EQ(folder.name, EncodingName::NotFound);
    EXPECT_TRUE(folder.readError);

    // Opening a FIFO for reading would block until a writer comes; detection must not even try.
    const QString fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const EncodingDetection pipe = DetectEncoding(fifo);
    EXPECT_EQ(pipe.name, EncodingName::NotFound);
    EXPECT_TRUE(pipe.readError);
    EXPECT_EQ(zjistiKodovani(fifo), EncodingName::NotFound);
    EXPECT_FALSE(IsTextFile(fifo));
    EXPECT_FALSE(FileMayBeUTF8(fifo));
}

// A file that opens but fails while being read (this process's own memory file fails at
// offset 0 with an I/O error, even for root).
TEST(EncodingDetection, ReadFailureAfterOpening) {
    const QString mem = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(mem).isFile()) GTEST_SKIP() << "no /proc/self/mem here";
    const EncodingDetection r = DetectEncoding(mem);
    EXPECT_EQ(r.name, EncodingName::NotFound);
    EXPECT_TRUE(r.readError);
    EXPECT_FALSE(r.errorText.isEmpty());
}

TEST(EncodingDetection, FileWithoutReadPermission) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    TempDir dir;
    const QString locked = dir.write("locked.txt", "secret");
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
    const EncodingDetection noAccess = DetectEncoding(locked);
    EXPECT_EQ(noAccess.name, EncodingName::NotFound);
    EXPECT_TRUE(noAccess.readError);
    EXPECT_FALSE(noAccess.errorText.isEmpty());
    EXPECT_EQ(zjistiKodovani(locked), EncodingName::NotFound);
}

TEST(EncodingDetection, RunTags) {
    const std::pair<QString, QString> table[] = {
        {EncodingName::Utf8NOrAnsi, EncodingTag::Utf8N},  {EncodingName::AnsiOrUtf8N, EncodingTag::Ansi},
        {EncodingName::Ansi, EncodingTag::Ansi},          {EncodingName::Binary, EncodingTag::Binary},
        {EncodingName::Utf8, EncodingName::Utf8},         {EncodingName::Unicode, EncodingName::Unicode},
        {EncodingName::NotFound, EncodingName::NotFound},
    };
    for (const auto& [name, tag] : table)
        EXPECT_EQ(runTagOf(name), tag) << name.toStdString();
}

TEST(EncodingDetection, ListEntryPrefix) {
    TempDir dir;
    const QString ascii = dir.write("a.txt", "abc");
    const QString bom = dir.write("b\tc.txt", "\xEF\xBB\xBFx"); // a TAB in the name itself

    EXPECT_EQ(WithEncodingPrefix(ascii, false), ascii);
    EXPECT_EQ(WithEncodingPrefix(ascii, true), EncodingName::Utf8NOrAnsi + "\t" + ascii);
    EXPECT_EQ(WithEncodingPrefix(dir.file("none"), true), "not found\t" + dir.file("none"));

    // Turning the display on and off again gives back exactly the entries it started from.
    for (const QString& path : {ascii, bom}) {
        const QString entry = WithEncodingPrefix(path, true);
        EXPECT_EQ(StripEncodingPrefix(entry, true), path);
    }
    EXPECT_EQ(StripEncodingPrefix(ascii, true), ascii);              // no TAB: unchanged
    EXPECT_EQ(StripEncodingPrefix("UTF-8\t/x", false), "UTF-8\t/x"); // display off: unchanged
}

TEST(EncodingDetection, DisplaySwitchOfTheWholeList) {
    TempDir dir;
    const QString a = dir.write("a.txt", "plain");
    const QString b = dir.write("b.txt", "\xFF\xFEx\0");
    const QStringList paths = {a, b, dir.file("gone.txt")};

    const QStringList shown = switchEncodingDisplay(paths, true);
    EXPECT_EQ(shown, QStringList({"UTF-8N (nebo ANSI)\t" + a, "Unicode\t" + b,
                                  "not found\t" + dir.file("gone.txt")}));
    EXPECT_EQ(switchEncodingDisplay(shown, false), paths);

    // A file converted by a run shows its new encoding after the refresh.
    dir.write("a.txt", "\xEF\xBB\xBFplain");
    EXPECT_EQ(refreshEncodingPrefixes(shown).first(), "UTF-8\t" + a);
}

// Detection and the ANSI codec are used from the window thread and from workers at once.
TEST(EncodingDetection, SameResultsFromSeveralThreads) {
    quorvex::test::EnvScope codePage("QUORVEX_ANSI_CODEPAGE", "windows-1250");
    TempDir dir;
    const std::vector<std::pair<QString, QString>> files = {
        {dir.write("u8.txt", QStringLiteral("žluťoučký kůň").toUtf8()), EncodingName::Utf8NOrAnsi},
        {dir.write("ansi.txt", "\x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"), EncodingName::AnsiOrUtf8N},
        {dir.write("bom.txt", "\xEF\xBB\xBFx"), EncodingName::Utf8},
        {dir.write("bin.txt", QByteArray("\0\xFF", 2)), EncodingName::Binary},
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                for (const auto& [path, expected] : files)
                    if (DetectEncodingName(path) != expected ||
                        TextEncoding::ansi().decode("\x9A").value_or(QString()) != QStringLiteral("š"))
                        ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
