/*
 * Runs the Tnahraz worker end to end on real files in a temporary folder, with RecordingRunHost
 * supplying scripted answers, dialog edits and parameters, and recording each ask request, row,
 * log line, question and the final summary. For each test the fixture points the data folder at
 * its own temporary directory and fixes the ANSI code page. run() starts the worker, waits for it
 * and requires exactly one end call. Tests cover ask-mode answers within and across files, edits
 * made in the dialog, special definitions and regular expressions from the queue, output
 * encodings, failing and read-only files, the backup record and line-end conversion.
 */
#include "engine/Backup.h"
#include "engine/RecordingRunHost.h"
#include "engine/SpecialKinds.h"
#include "engine/Tnahraz.h"
#include "platform/DataFolder.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvex::engine;
using quorvex::test::TempDir;

namespace {

// Runs with a special definition or in ask mode, through the real worker and files on disk.
class InMemoryRunTest : public ::testing::Test {
protected:
    // The data folder, where the backup record is written, is this test's own directory; TearDown
    // clears it again.
    void SetUp() override { quorvex::platform::setDataFolder(data.path()); }
    void TearDown() override { quorvex::platform::setDataFolder({}); }

    static ReplaceOptions options(const QString& from, const QString& to, QStringList files) {
        ReplaceOptions o;
        o.findText = from;
        o.replaceText = to;
        o.files = std::move(files);
        return o;
    }
    // The text changer's find text with the marker "»" of `kind`.
    static ReplaceOptions special(int kind, const QString& findWithMarker, const QString& to, QStringList files) {
        ReplaceOptions o = options(findWithMarker, to, std::move(files));
        // The second value is the marker's index plus one: 2 for "y»", 1 for "»", and 0 when the
        // text has no marker.
        o.special = {kind, static_cast<int>(findWithMarker.indexOf(u'»')) + 1};
        return o;
    }

    void run(const ReplaceOptions& o, RecordingRunHost& h) {
        Tnahraz worker(o, h);
        worker.start();
        // A failed ASSERT here returns from this helper only, and the calling test goes on to its
        // own checks; exactly one end call means the worker finished its run once.
        ASSERT_TRUE(worker.wait(60000));
        ASSERT_EQ(h.endCalls(), 1);
    }

    TempDir data;
    TempDir files;
    quorvex::test::EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
};

QStringList infos(const RecordingRunHost& host) {
    QStringList out;
    for (const AskRequest& r : host.askRequests())
        out << r.info;
    return out;
}

} // namespace

TEST_F(InMemoryRunTest, KeepChangeKeepChangesOneHitAndWritesTheFile) {
    const QString path = files.write("three.txt", "cat\ncat\ncat");
    const QString none = files.write("none.txt", "dog");
    RecordingRunHost host;
    host.askAnswers = {AskAnswer::Keep, AskAnswer::Change, AskAnswer::Keep};
    // "CAT" finds the lower-case "cat" because this run does not set caseSensitive.
    ReplaceOptions o = options("CAT", "lion", {path, none});
    o.ask = true;
    run(o, host);

    EXPECT_EQ(TempDir::read(path), "cat\r\nlion\r\ncat") << "line breaks become CR LF once the file changes";
    // Sizes read new/old: 13 after widening both LF breaks of the 11 bytes, then 14 once a hit
    // became "lion". Positions are one-based in the widened text: hits at 0 and 5 give 1 and 6,
    // and the third moves from 11 to 12 because "lion" is one longer than "cat".
    EXPECT_EQ(infos(host), (QStringList{
                               "soubor: three.txt    velikost: 13/11    pos: 1    nahrazeno: 0    celkem nálezů: 3",
                               "soubor: three.txt    velikost: 13/11    pos: 6    nahrazeno: 0    celkem nálezů: 3",
                               "soubor: three.txt    velikost: 14/11    pos: 12    nahrazeno: 1    celkem nálezů: 3",
                           }));
    const QList<AskRequest> requests = host.askRequests();
    ASSERT_EQ(requests.size(), 3);
    // A path shorter than 31 characters is shown whole, a longer one as "..." with its last 26
    // characters.
    EXPECT_EQ(requests[1].caption, path.size() < 31 ? path : "..." + path.right(26));
    // The second hit starts at index 5 of "cat\r\ncat", but the dialog counts CR LF as one
    // character, which gives 4.
    EXPECT_EQ(requests[1].highlightStart, 4) << "a line break counts one in the dialog";
    EXPECT_EQ(requests[1].highlightLength, 3);
    EXPECT_EQ(requests[2].text.toString(), "cat\r\nlion\r\ncat");
    EXPECT_TRUE(requests[0].lineEndNote) << "LF breaks were widened";
    EXPECT_EQ(host.rows().value(1).status, "OK");
    EXPECT_EQ(host.rows().value(1).counts, "1x");
    EXPECT_EQ(host.rows().value(2).status, "text nenalezen") << "a file without hits is not shown";
}

TEST_F(InMemoryRunTest, EnglishContextLineAndLongCaptions) {
    const QString dir = files.path() + "/a-folder-with-a-rather-long-name";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/file.txt";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xE8x\r\ny"); // "č" in windows-1250: read as ANSI
    }
    RecordingRunHost host;
    host.askAnswers = {AskAnswer::Keep, AskAnswer::Keep};
    ReplaceOptions o = options("y", "z", {path});
    o.ask = true;
    // With czech false, the info line is in English.
    o.czech = false;
    run(o, host);
    const QList<AskRequest> requests = host.askRequests();
    ASSERT_EQ(requests.size(), 1);
    // y is the fifth byte of the file, so pos is 5, and the size stays 5/5 because the breaks are
    // already CR LF.
    EXPECT_EQ(requests[0].info, "file: file.txt    size: 5/5    pos: 5    replaced: 0    total finds: 1");
    EXPECT_EQ(requests[0].caption, "..." + path.right(26));
    EXPECT_FALSE(requests[0].lineEndNote) << "an ANSI file that already had CR LF";

    // A special definition: its own caption length, "?" for the total, the processed length.
    RecordingRunHost host2;
    host2.askAnswers = {AskAnswer::Keep};
    ReplaceOptions o2 = special(3, "y»", "z", {path});
    o2.ask = true;
    o2.czech = false;
    run(o2, host2);
    ASSERT_EQ(host2.askRequests().size(), 1);
    EXPECT_EQ(host2.askRequests()[0].info, "file: file.txt    size: 5/5    pos: 5    replaced: 0    total finds: ?");
    EXPECT_EQ(host2.askRequests()[0].caption, "..." + path.right(31));
    EXPECT_EQ(TempDir::read(path), "\xE8x\r\ny");

    // A regular expression: the number of matches and the groups.
    RecordingRunHost host3;
    host3.askAnswers = {AskAnswer::Change, AskAnswer::Keep};
    ReplaceOptions o3 = special(8, "(x|y)»", "Q", {path});
    o3.ask = true;
    run(o3, host3);
    ASSERT_EQ(host3.askRequests().size(), 2);
    // This run keeps the Czech text, and its first question is for x at position 2; after Change
    // and then Keep, only that x becomes Q.
    EXPECT_EQ(host3.askRequests()[0].info,
              "soubor: file.txt    velikost: 5/5    pos: 2    nahrazeno: 0    celkem nálezů: 2   skupina: 0/1");
    EXPECT_EQ(TempDir::read(path), "\xE8Q\r\ny");
}

TEST_F(InMemoryRunTest, AnswersAcrossFiles) {
    // Every hit kept: the file is not written and counts as not found.
    {
        const QString path = files.write("kept.txt", "a\na");
        RecordingRunHost host;
        host.askAnswers = {AskAnswer::Keep, AskAnswer::Keep};
        ReplaceOptions o = options("a", "b", {path});
        o.ask = true;
        run(o, host);
        EXPECT_EQ(TempDir::read(path), "a\na");
        EXPECT_EQ(host.rows().value(1).status, "text nenalezen");
    }
    // Change all in the first of five files: the rest changes without questions, and ask mode
    // is switched off for the run and back on at its end.
    {
        QStringList paths;
        for (int i = 0; i < 5; ++i)
            paths << files.write(QString("all%1.txt").arg(i), "x x x");
        RecordingRunHost host;
        host.askAnswers = {AskAnswer::Keep, AskAnswer::ChangeAll};
        ReplaceOptions o = options("x", "y", paths);
        o.ask = true;
        run(o, host);
        EXPECT_EQ(TempDir::read(paths[0]), "x y y");
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(TempDir::read(paths[i]), "y y y") << i;
        EXPECT_EQ(host.askRequests().size(), 2);
        EXPECT_EQ(host.askSwitches(), (QList<bool>{false, true}));
        // "2x" counts the changes in the first file: its second and third x.
        EXPECT_EQ(host.rows().value(1).counts, "2x");
    }
    // Stop in the second file: its changes so far are kept, it is marked, and no further file
    // is looked at. Closing the dialog (no answer) does the same.
    for (const AskAnswer last : {AskAnswer::Stop, AskAnswer::None}) {
        const QString a = files.write("s1.txt", "x");
        const QString b = files.write("s2.txt", "x x x");
        const QString c = files.write("s3.txt", "x");
        RecordingRunHost host;
        // The third answer reaches the second x of s2.txt, since s1.txt has one hit and the first
        // hit of s2.txt takes the second answer.
        host.askAnswers = {AskAnswer::Change, AskAnswer::Change, last};
        ReplaceOptions o = options("x", "y", {a, b, c});
        o.ask = true;
        run(o, host);
        EXPECT_EQ(TempDir::read(a), "y");
        EXPECT_EQ(TempDir::read(b), "y x x");
        EXPECT_EQ(TempDir::read(c), "x");
        EXPECT_EQ(host.rows().value(2).status, "(přerušeno)");
        // No row 3 means s3.txt was never opened.
        EXPECT_FALSE(host.rows().contains(3));
        EXPECT_TRUE(host.summary().stopped);
    }
    // Next file leaves the rest of this file and goes on.
    {
        const QString a = files.write("n1.txt", "x x");
        const QString b = files.write("n2.txt", "x");
        RecordingRunHost host;
        // NextFile on the second hit of n1.txt leaves its last x, and the third answer goes to
        // n2.txt.
        host.askAnswers = {AskAnswer::Change, AskAnswer::NextFile, AskAnswer::Change};
        ReplaceOptions o = options("x", "y", {a, b});
        o.ask = true;
        run(o, host);
        EXPECT_EQ(TempDir::read(a), "y x");
        EXPECT_EQ(TempDir::read(b), "y");
        EXPECT_FALSE(host.summary().stopped);
    }
    // "jen jednou": the file ends after its first answer.
    {
        const QString a = files.write("o1.txt", "x x");
        RecordingRunHost host;
        host.askAnswers = {AskAnswer::Keep, AskAnswer::Change};
        ReplaceOptions o = options("x", "y", {a});
        o.ask = true;
        o.onlyFirst = true;
        run(o, host);
        // Only one question: onlyFirst ends the file after its first answer, the total shown is 1,
        // and the scripted Change is never used.
        EXPECT_EQ(host.askRequests().size(), 1);
        EXPECT_TRUE(host.askRequests()[0].info.endsWith("celkem nálezů: 1"));
        EXPECT_EQ(TempDir::read(a), "x x");
    }
}

TEST_F(InMemoryRunTest, EditsInTheDialogAreWrittenAndTheTextCannotBeShown) {
    const QString path = files.write("edit.txt", "one two");
    RecordingRunHost host;
    host.onAskChange = [](const AskRequest& r) {
        AskReply reply;
        reply.answer = AskAnswer::Change;
        reply.editedText = "ONE! " + r.text.mid(4); // the hit "two" moved by one character
        return reply;
    };
    ReplaceOptions o = options("two", "2", {path});
    o.ask = true;
    run(o, host);
    // The edited text is "ONE! two"; the change still goes to index 4 with the needle's length of
    // 3, so " tw" becomes "2" and the file reads "ONE!2o".
    EXPECT_EQ(TempDir::read(path), "ONE!2o") << "the user was warned: the change stays at its position";

    const QString other = files.write("hidden.txt", "two");
    RecordingRunHost host2;
    host2.onAskChange = [](const AskRequest&) {
        AskReply reply;
        // A reply with displayed false leaves the file unchanged, marks its row as skipped and
        // raises a question naming the file.
        reply.displayed = false;
        return reply;
    };
    o.files = {other};
    run(o, host2);
    EXPECT_EQ(TempDir::read(other), "two");
    EXPECT_EQ(host2.rows().value(1).status, "PŘESKOČEN (nelze zobrazit)");
    ASSERT_EQ(host2.questions().size(), 1);
    EXPECT_EQ(host2.questions()[0].text, "V souboru " + other + " nelze zobrazit nálezy, bude přeskočen.");
}

// A text of megabytes with a hit every ~200 kB, answered in turn: exactly the changed hits change,
// an edit in the dialog is kept, and every question shows its hit with the highlight where the
// dialog counts it (a line break as one character), also after changes that hold line breaks
// and when a changed CR meets the LF after it.
TEST_F(InMemoryRunTest, ManyAnswersInAMultiMegabyteText) {
    const struct {
        const char* name;
        QString find;
        QString replace;
    } cases[] = {
        {"plain", "cat", "lion"},
        {"line breaks in the replacement", "cat", "li\r\n\r\non"},
        {"a changed CR before the LF", "cat\r", "dog\r"},
    };
    const QList<AskAnswer> answers = {AskAnswer::Keep,   AskAnswer::Change, AskAnswer::Change, AskAnswer::Keep,
                                      AskAnswer::Change, AskAnswer::Keep,   AskAnswer::Change, AskAnswer::Change,
                                      AskAnswer::Keep,   AskAnswer::Change, AskAnswer::Change, AskAnswer::NextFile};
    const int editAt = 4; // this question's answer also inserts two line breaks behind its hit
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        for (int i = 0; bytes.size() < 3'000'000; ++i)
            bytes += (i % 20000 == 1234 ? QByteArray("a cat\n") : QByteArray("kůň ")) + QByteArray::number(i) + "\n";
        const QString path = files.write("large.txt", bytes);

        // What the file becomes: its LF breaks widened, the answers applied hit by hit.
        QString expected = QString::fromUtf8(bytes).replace("\n", "\r\n");
        QList<qsizetype> hitsShown;
        qsizetype from = 0;
        // The answers are replayed on the widened text: Keep moves the search one character past
        // the hit, Change moves it past the replacement, and the edit at question 4 inserts two CR
        // LF pairs right after its hit before the change.
        for (int i = 0; i < answers.size() - 1; ++i) {
            const qsizetype hit = expected.indexOf(c.find, from);
            ASSERT_GE(hit, 0);
            hitsShown << hit;
            if (i == editAt)
                expected.insert(hit + c.find.size(), "\r\n\r\n");
            from = hit + 1;
            if (answers[i] == AskAnswer::Change) {
                expected.replace(hit, c.find.size(), c.replace);
                from = hit + c.replace.size();
            }
        }
        ASSERT_GT(hitsShown.last(), 2'000'000) << "the questions go deep into the text";

        RecordingRunHost host;
        int question = 0;
        QStringList wrongHighlights;
        host.onAskChange = [&](const AskRequest& r) {
            const QString text = r.text.toString();
            // The highlight must sit where richPosition puts the hit's start and end, and the
            // marked text must be the find text; mismatches are collected rather than failing
            // inside the callback.
            const qsizetype start = richPosition(text, r.textStart);
            if (r.highlightStart != start || r.highlightLength != richPosition(text, r.textStart + r.textLength) - start ||
                text.mid(r.textStart, r.textLength) != c.find)
                wrongHighlights << QString("question %1: %2+%3 at %4").arg(question).arg(r.highlightStart).arg(r.highlightLength).arg(r.textStart);
            AskReply reply;
            // Any question beyond the script is answered Stop.
            reply.answer = answers.value(question, AskAnswer::Stop);
            if (question == editAt)
                reply.editedText = text.left(r.textStart + r.textLength) + "\r\n\r\n" + text.mid(r.textStart + r.textLength);
            ++question;
            return reply;
        };
        ReplaceOptions o = options(c.find, c.replace, {path});
        o.ask = true;
        o.caseSensitive = true;
        run(o, host);
        EXPECT_EQ(question, answers.size());
        EXPECT_EQ(wrongHighlights, QStringList());
        QList<qsizetype> starts;
        for (const AskRequest& r : host.askRequests())
            starts << r.textStart;
        starts.removeLast(); // the question answered "další soubor"
        // Each question's hit start matches the replayed position, so the questions follow the
        // text as it was edited and changed.
        EXPECT_EQ(starts, hitsShown);
        // EXPECT_TRUE prints only the message on failure, not both multi-megabyte contents.
        EXPECT_TRUE(TempDir::read(path) == expected.toUtf8()) << "the file holds exactly the accepted changes";
        // Seven Change answers: questions 1, 2, 4, 6, 7, 9 and 10.
        EXPECT_EQ(host.rows().value(1).counts, "7x");
    }
}

TEST_F(InMemoryRunTest, SpecialDefinitionsInARun) {
    // The text changer's definition with the dialog's values from the host; LF breaks become
    // CR LF; the queue carries its own definitions.
    const QString page = files.write("page.html", "a<b>bold</b>c\nID=123;\n");
    RecordingRunHost host;
    host.parameters.upTo = "</b>";
    host.parameters.count = 3;
    ReplaceOptions o;
    o.tab = RunTab::Queue;
    o.files = {page};
    // Each queue item gives a find text with its marker, the replacement, and the kind with the
    // marker position; in "<b>»</b>" the marker is at index 3, hence 4. Each item counts once: the
    // bold element becomes X, the digits after ID= become ***, and with addAtStart false "END"
    // goes to the end.
    host.queue = {{"<b>»</b>", "X", {1, 4}}, {"ID=»", "ID=***", {2, 4}}, {"»", "END", {5, 1}}};
    host.parameters.addAtStart = false;
    run(o, host);
    EXPECT_EQ(TempDir::read(page), "aXc\r\nID=***;\r\nEND");
    EXPECT_EQ(host.rows().value(1).counts, "1x 1x 1x");
    EXPECT_EQ(host.rows().value(1).status, "OK");

    // "jen ukaž" counts and writes nothing.
    const QString shown = files.write("shown.txt", "ab ac");
    RecordingRunHost host2;
    ReplaceOptions o2 = special(3, "a»", "R", {shown});
    // The first "a" is followed by "b", so only the "a" of "ac" counts.
    o2.mustNotFollow = "b";
    o2.onlyShow = true;
    run(o2, host2);
    EXPECT_EQ(TempDir::read(shown), "ab ac");
    EXPECT_EQ(host2.rows().value(1).counts, "1x");
}

TEST_F(InMemoryRunTest, WritingEncodings) {
    struct Case {
        const char* name;
        QByteArray before;
        // Choice 0 for both input and output keeps the file's own encoding and mark; other output
        // choices convert, adding or dropping a mark as the expected bytes show.
        int inputChoice;
        int outputChoice;
        QByteArray after;
    } cases[] = {
        {"UTF-16 LE keeps its mark", QByteArray("\xFF\xFE" "a\0\n\0", 6), 0, 0, QByteArray("\xFF\xFE" "a\0\r\0\n\0!\0", 10)},
        {"UTF-16 BE keeps its mark", QByteArray("\xFE\xFF\0a", 4), 0, 0, QByteArray("\xFE\xFF\0a\0!", 6)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\xC5\x99", 0, 0, "\xEF\xBB\xBF\xC5\x99!"},
        {"UTF-8 without a mark stays so", "\xC5\x99\xC5\x99", 0, 0, "\xC5\x99\xC5\x99!"},
        {"ANSI stays ANSI", "\xF8", 0, 0, "\xF8!"},
        {"output UTF-8 with a mark", "\xF8", 0, 2, "\xEF\xBB\xBF\xC5\x99!"},
        {"output ANSI", "\xEF\xBB\xBF\xC5\x99", 0, 1, "\xF8!"},
        {"output UTF-8 without a mark from UTF-16", QByteArray("\xFF\xFE\x59\x01", 4), 0, 3, "\xC5\x99!"},
        {"output UTF-16 BE", "a", 0, 6, QByteArray("\xFE\xFF\0a\0!", 6)},
        {"read as ANSI by choice", "\xC5\x99", 2, 0, "\xC5\x99!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.write("enc.txt", c.before);
        RecordingRunHost host;
        host.parameters.addAtStart = false;
        // Kind 5 with the marker first and addAtStart false appends "!" at the end, after LF
        // breaks have become CR LF, as the UTF-16 LE case shows.
        ReplaceOptions o = special(5, "»", "!", {path});
        o.inputChoice = c.inputChoice;
        o.outputChoice = c.outputChoice;
        run(o, host);
        EXPECT_EQ(TempDir::read(path).toHex(' '), c.after.toHex(' '));
    }

    // Bytes that are not UTF-8 read as UTF-8 by choice are left alone.
    const QString bad = files.write("bad.txt", "\xF8x");
    RecordingRunHost host;
    ReplaceOptions o = special(5, "»", "!", {bad});
    // Choice 1 reads the file as UTF-8N, the name the row status uses.
    o.inputChoice = 1;
    run(o, host);
    EXPECT_EQ(TempDir::read(bad), "\xF8x");
    EXPECT_EQ(host.rows().value(1).status, "Chyba čtení jako UTF-8N");
}

TEST_F(InMemoryRunTest, FailuresGiveAStatusAndTheRunGoesOn) {
    const QString a = files.write("a.txt", "abc");
    const QString b = files.write("b.txt", "abc");
    const QString missing = files.file("missing.txt");

    // An invalid pattern: an error status, the library's message in the log, the next file.
    RecordingRunHost host;
    ReplaceOptions o;
    o.tab = RunTab::Queue;
    o.files = {a, b};
    // "(b»" leaves a group unclosed, so the first item fails on both files, while the second item,
    // "c»", changes each c to C.
    host.queue = {{"(b»", "x", {8, 3}}, {"c»", "C", {8, 2}}};
    run(o, host);
    EXPECT_EQ(TempDir::read(a), "abC");
    EXPECT_EQ(host.rows().value(1).status, "CHYBNÁ SPECIÁLNÍ DEFINICE");
    // One count per queue item: 0 for the broken pattern and 1 for the c.
    EXPECT_EQ(host.rows().value(2).counts, "0x 1x");
    EXPECT_TRUE(host.logLines(true).join('\n').contains("invalid regular expression: missing closing parenthesis"));
    EXPECT_EQ(host.summary().failed, 0) << "the second item changed both files";

    // A count that is not a number, and a file that cannot be loaded.
    RecordingRunHost host2;
    // A count of "ten" is not a number, so kind 6 fails with a definition error on the file that
    // can be read.
    host2.parameters.removeCount = "ten";
    ReplaceOptions o2 = special(6, "»", "", {missing, a});
    run(o2, host2);
    EXPECT_EQ(host2.rows().value(1).status, "NELZE NAČÍST SOUBOR");
    EXPECT_EQ(host2.rows().value(2).status, "CHYBNÁ SPECIÁLNÍ DEFINICE");
    // Both files count as failed: one could not be loaded and the other had a bad definition.
    EXPECT_EQ(host2.summary().failed, 2);
    ASSERT_FALSE(host2.questions().isEmpty());
    EXPECT_EQ(host2.questions()[0].text,
              "Namám přístup k " + missing + ", asi ho používá jiný proces, nebo jednoduše neexistuje");
    EXPECT_EQ(TempDir::read(a), "abC");
}

// Without any write permission bit, for root too.
TEST_F(InMemoryRunTest, ReadOnlyFileIsNotChanged) {
    const QString path = files.write("ro.txt", "abc");
    QFile::setPermissions(path, QFile::ReadOwner);
    RecordingRunHost host;
    run(special(5, "»", "!", {path}), host);
    EXPECT_EQ(TempDir::read(path), "abc");
    EXPECT_EQ(host.rows().value(1).status, "CHRÁNĚN PROTI ZÁPISU");
    // Nothing is counted for a file that cannot be written.
    EXPECT_EQ(host.rows().value(1).counts, "0x");
}

TEST_F(InMemoryRunTest, BackupBeforeTheFirstChange) {
    const QString path = files.write("bk.txt", "one\ntwo");
    RecordingRunHost host;
    // With addAtStart true, ">" goes before the text; the backup ends with this path's record
    // start and the original bytes, still with their LF, before any widening.
    host.parameters.addAtStart = true;
    ReplaceOptions o = special(5, "»", ">", {path});
    o.backupOn = true;
    run(o, host);
    EXPECT_EQ(TempDir::read(path), ">one\r\ntwo");
    const QByteArray backup = TempDir::read(quorvex::platform::dataFile("qx_zaloha.dat"));
    EXPECT_TRUE(backup.endsWith(backupRecordStart(path) + "one\ntwo"));
}

TEST_F(InMemoryRunTest, CrToCrLfConvertsOnlyLoneCarriageReturns) {
    const QString path = files.write("cr.txt", "a\rb\r\nc\nd\r");
    RecordingRunHost host;
    ReplaceOptions o = options("ignored", "ignored", {path});
    o.lineEndConversion = true;
    // With conversion on and type 2, the find text plays no part: the lone CRs after a and at the
    // end become CR LF, the existing CR LF and the lone LF stay, and the row counts those 2.
    o.lineEndType = 2;
    run(o, host);
    EXPECT_EQ(TempDir::read(path), "a\r\nb\r\nc\nd\r\n");
    EXPECT_EQ(host.rows().value(1).counts, "2x");
}
