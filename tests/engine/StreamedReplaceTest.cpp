#include "encoding/TextEncoding.h"
#include "engine/RecordingRunHost.h"
#include "engine/StreamedReplace.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quorvex::engine;
using quorvex::test::TempDir;
using namespace Qt::StringLiterals;

namespace {

// A text where the needles and their look-alikes sit at every distance from each other, so that
// with small blocks they straddle every border: "ſ" (two bytes) folds to "S", so a hit can be
// longer in bytes than its needle; "č" is one byte in the code page and two in UTF-8.
QString sampleText(bool withEmoji) {
    const QStringList pieces = {u"cat"_s, u"Cat"_s, u"CAT"_s, u"ca"_s,    u"c"_s,   u"čat"_s, u"ČAT"_s,
                                u"sat"_s, u"ſat"_s, u"SAT"_s, u"cacat"_s, u"ccat"_s, u"čč"_s,
                                u"ſaſ"_s, u"SAS"_s, u"ſſſ"_s};
    const QString filler = u"ab čdeſ xyzÁ"_s;
    QString text;
    for (int i = 0; i < 260; ++i) {
        text += filler.left((i * 7) % 13);
        text += pieces.at(i % pieces.size());
        if (withEmoji && i % 17 == 0)
            text += u"😀"_s;
    }
    return text;
}

QByteArray utf16(const QString& text, bool bigEndian) {
    QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
    return QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE") + QByteArray(encoder(text));
}

struct Fixture {
    const char* name;
    QByteArray bytes;
    bool streams; // a byte encoding the streamed path reads itself
};

QList<Fixture> fixtures() {
    const QByteArray utf8 = sampleText(true).toUtf8();
    const QByteArray half = utf8.left(utf8.size() / 2);
    const QByteArray bom("\xEF\xBB\xBF");
    return {
        {"utf8-bom.txt", bom + utf8, true},
        {"utf8n.txt", utf8, true},
        {"ansi.txt", quorvex::encoding::TextEncoding::ansi().encode(sampleText(false)), true},
        // Undecodable bytes: in the middle, and a sequence cut off by the end of the file.
        {"utf8-bad-middle.txt", bom + half + "\xFF" + utf8, true},
        {"utf8-bad-before-any.txt", bom + "ab\xC3(" + utf8, true},
        {"utf8-cut-end.txt", bom + utf8 + "\xE2\x82", true},
        {"utf16.txt", utf16(sampleText(true), false), true},
        {"utf16be.txt", utf16(sampleText(true), true), true},
        {"utf16-odd-end.txt", utf16(sampleText(true), false) + "x", true},
    };
}

struct Outcome {
    QMap<QString, QByteArray> contents;
    QMap<int, ResultRow> rows;
    QStringList logCs, logEn;
    RunSummary summary;
    int streamed = 0;
};

class StreamedReplaceTest : public ::testing::Test {
protected:
    void SetUp() override { quorvex::platform::setDataFolder(data.path()); }
    void TearDown() override {
        quorvex::platform::setDataFolder({});
        StreamedReplace::setThreshold(0);
        StreamedReplace::setBlockSize(0);
    }

    // Writes the fixtures afresh and runs the replacement over them.
    Outcome run(ReplaceOptions o, bool stream, qint64 block) {
        StreamedReplace::setThreshold(stream ? 1 : qint64(1) << 60);
        StreamedReplace::setBlockSize(block);
        o.files.clear();
        for (const Fixture& f : fixtures())
            o.files << files.write(QString::fromLatin1(f.name), f.bytes);
        RecordingRunHost host;
        const int before = StreamedReplace::streamedFiles();
        Tnahraz worker(o, host);
        worker.start();
        EXPECT_TRUE(worker.wait(60000));
        Outcome out;
        out.streamed = StreamedReplace::streamedFiles() - before;
        for (const QString& path : std::as_const(o.files))
            out.contents[path] = TempDir::read(path);
        out.rows = host.rows();
        out.logCs = host.logLines(false);
        out.logEn = host.logLines(true);
        out.summary = host.summary();
        return out;
    }

    TempDir data;
    TempDir files;
    quorvex::test::EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
};

} // namespace

// The streamed path against the whole-file path: files, Results rows, log and summary, over
// encodings x options x needles, with blocks small enough that hits straddle their borders.
TEST_F(StreamedReplaceTest, GivesWhatTheWholeFilePathGives) {
    struct Needle {
        QString from, to;
    };
    const QList<Needle> needles = {{u"cat"_s, u"dog"_s}, {u"čat"_s, u""_s}, {u"sat"_s, u"ŽŽŽŽŽ"_s},
                                   {u"cacat"_s, u"x"_s}, {u"sas"_s, u"-"_s}, {u"sss"_s, u"3"_s},
                                   // its first byte is everywhere, the whole of it seldom
                                   {u"ab čdeſ xyzÁ"_s, u"F"_s}};
    struct Options {
        const char* name;
        bool caseSensitive, onlyFirst, onlyShow;
        int inputChoice;
        int outputChoice;
        bool streams; // the output keeps the encoding: the byte fixtures stream
    };
    const QList<Options> optionSets = {
        {"all, case", true, false, false, 0, 0, true},
        {"all, any case", false, false, false, 0, 0, true},
        {"first, case", true, true, false, 0, 0, true},
        {"first, any case", false, true, false, 0, 0, true},
        {"only show", false, false, true, 0, 0, true},
        {"read as UTF-8", true, false, false, 1, 0, true},
        {"to UTF-16 LE", true, false, false, 0, 5, false},
    };
    const QList<Fixture> all = fixtures();
    const int byteFixtures =
        static_cast<int>(std::count_if(all.begin(), all.end(), [](const Fixture& f) { return f.streams; }));
    for (const Needle& needle : needles) {
        for (const Options& set : optionSets) {
            for (const qint64 block : {1, 5, 64, 4096}) {
                SCOPED_TRACE(needle.from.toStdString() + " / " + set.name + " / block " + std::to_string(block));
                ReplaceOptions o;
                o.findText = needle.from;
                o.replaceText = needle.to;
                o.caseSensitive = set.caseSensitive;
                o.onlyFirst = set.onlyFirst;
                o.onlyShow = set.onlyShow;
                o.inputChoice = set.inputChoice;
                o.outputChoice = set.outputChoice;
                const Outcome whole = run(o, false, block);
                const Outcome streamed = run(o, true, block);
                EXPECT_EQ(whole.streamed, 0);
                if (set.streams)
                    EXPECT_GE(streamed.streamed, set.inputChoice == 1 ? 1 : byteFixtures);
                else
                    EXPECT_EQ(streamed.streamed, 2) << "only the UTF-16 LE files need no conversion";
                for (auto it = whole.contents.begin(); it != whole.contents.end(); ++it)
                    EXPECT_EQ(streamed.contents.value(it.key()), it.value()) << it.key().toStdString();
                EXPECT_EQ(streamed.rows, whole.rows);
                EXPECT_EQ(streamed.logCs, whole.logCs);
                EXPECT_EQ(streamed.logEn, whole.logEn);
                EXPECT_EQ(streamed.summary.notFound, whole.summary.notFound);
                EXPECT_EQ(streamed.summary.failed, whole.summary.failed);
            }
        }
    }
}

// The table above must not pass by both paths doing nothing: the fixtures do change, and the
// undecodable ones are refused or kept as the rules say.
TEST_F(StreamedReplaceTest, StreamedFilesChangeAsExpected) {
    ReplaceOptions o;
    o.findText = u"cat"_s;
    o.replaceText = u"dog"_s;
    o.caseSensitive = true;
    const Outcome all = run(o, true, 5);
    const QString bad = files.file(u"utf8-bad-middle.txt"_s);
    EXPECT_EQ(all.contents.value(files.file(u"utf8n.txt"_s)), sampleText(true).replace(u"cat"_s, u"dog"_s).toUtf8());
    EXPECT_EQ(all.contents.value(bad), fixtures().at(3).bytes) << "replacing all in a file it cannot read keeps it";
    EXPECT_EQ(all.rows.value(4).status, u"Chyba čtení jako UTF8"_s);

    o.onlyFirst = true;
    const Outcome first = run(o, true, 5);
    const QByteArray before = fixtures().at(3).bytes;
    const qsizetype at = before.indexOf("cat");
    EXPECT_EQ(first.contents.value(bad), before.left(at) + "dog" + before.mid(at + 3))
        << "the first hit comes before the bad byte: the rest is carried over unchanged";
    EXPECT_EQ(first.rows.value(5).status, u"Chyba čtení jako UTF8"_s) << "no hit before the bad bytes";
}

// The streamed write keeps the file's mode and, with "zachovej čas", its time; a run that keeps
// backups reads the file whole, so its old content goes into the backup as before.
TEST_F(StreamedReplaceTest, WriteKeepsModeAndTimeAndBackupsReadWhole) {
    StreamedReplace::setThreshold(1);
    StreamedReplace::setBlockSize(7);
    const QString path = files.write(u"big.txt"_s, QByteArray("one cat, two cats, ").repeated(50));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const timespec old[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);

    ReplaceOptions o;
    o.findText = u"cat"_s;
    o.replaceText = u"horse"_s;
    o.caseSensitive = true;
    o.keepTime = true;
    o.files = {path};
    RecordingRunHost host;
    const int before = StreamedReplace::streamedFiles();
    {
        Tnahraz worker(o, host);
        worker.start();
        ASSERT_TRUE(worker.wait(60000));
    }
    EXPECT_EQ(StreamedReplace::streamedFiles(), before + 1);
    EXPECT_EQ(TempDir::read(path), QByteArray("one horse, two horses, ").repeated(50));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(host.rows().value(1).counts, u"100x"_s);

    o.backupOn = true;
    o.findText = u"horse"_s;
    o.replaceText = u"cat"_s;
    RecordingRunHost backupHost;
    {
        Tnahraz worker(o, backupHost);
        worker.start();
        ASSERT_TRUE(worker.wait(60000));
    }
    EXPECT_EQ(StreamedReplace::streamedFiles(), before + 1) << "backups need the whole old content";
    EXPECT_EQ(TempDir::read(path), QByteArray("one cat, two cats, ").repeated(50));
}

// A file with a second name is written in place, through the journal. Streamed, its new content
// would be read from the very bytes being overwritten: it takes the whole-file path, and both
// names see the right content.
TEST_F(StreamedReplaceTest, HardLinkedFileIsReadWhole) {
    StreamedReplace::setThreshold(1);
    StreamedReplace::setBlockSize(3);
    const QString path = files.write(u"linked.txt"_s, QByteArray("jehla a jehla; ").repeated(100000));
    const QString other = files.file(u"other-name.txt"_s);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    ReplaceOptions o;
    o.findText = u"jehla"_s;
    o.replaceText = u"špendlík"_s;
    o.files = {path};
    RecordingRunHost host;
    const int streamed = StreamedReplace::streamedFiles();
    Tnahraz worker(o, host);
    worker.start();
    ASSERT_TRUE(worker.wait(60000));
    EXPECT_EQ(StreamedReplace::streamedFiles(), streamed);
    EXPECT_EQ(host.rows().value(1).status, u"OK"_s);
    const QByteArray expected = QByteArray("špendlík a špendlík; ").repeated(100000);
    EXPECT_EQ(TempDir::read(path), expected);
    EXPECT_EQ(TempDir::read(other), expected);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
}
