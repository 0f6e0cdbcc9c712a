/*
 * Exercises the log view's writing functions: the stamp format, how a new entry and an appended
 * piece build lines, the language pick, switching logging off, mirroring lines into a log file,
 * and handing entries from other threads to the window thread. Each test gets a fresh TLogView
 * from the fixture, and a new view becomes the one that `zapis_log` writes to. The log file path
 * and the language label are set through free functions, not through the view, so the fixture
 * clears both around every test. A true second argument starts a stamped line; a false one adds
 * its text to the last line.
 */
#include "support/TempDir.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using quorvex::test::TempDir;
using namespace quorvex::ui;

namespace {

// A log view of its own (the newest view is the one logged to), no log file, Czech active.
class LogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The view is made before anything is logged, so it is the newest view and receives every
        // entry of the test.
        view = std::make_unique<TLogView>();
        // An empty path means no file is written until a test sets one.
        setLogFilePath(QString());
    }
    void TearDown() override {
        // Clearing the path and the label here keeps a file or a label from one test out of the
        // next, since the view that owned them is already gone.
        setLogFilePath(QString());
        registerLanguageLabel(nullptr);
    }

    // The start lines the program writes before anything else.
    void writeStartLines() {
        // These are written unstamped, as the window writes them before its first entry, so the
        // file tests can check that a new file begins with them.
        view->appendUnstamped(QStringLiteral("Quorvex ř 5.3 64bit"));
        view->appendUnstamped(QStringLiteral("****** začátek logu ******"));
    }

    // CRLF between lines and none after the last is the exact shape the file tests compare
    // against, byte for byte.
    QString viewAsFile() const { return view->lines().join(QStringLiteral("\r\n")); }

    // Held by pointer so one test can destroy the view early and watch the active view fall back
    // to null.
    std::unique_ptr<TLogView> view;
};

} // namespace

// One row of the stamp table: a locale name, the moment to stamp and the expected text as UTF-8.
struct StampCase {
    const char* locale;
    QDateTime when;
    const char* expected;
};

// The stamp is a two-digit year, month and day in that order whatever the locale's own order,
// joined by the locale's short-date separator, then the locale's long time. So en_US gets an AM/PM
// suffix and an unpadded hour, de_DE a zero-padded hour, and the C locale falls back to the slash.
TEST(LogTimeStamp, FollowsTheLocalesSeparatorAndLongTime) {
    const QDate day(2024, 5, 13);
    // All rows but the last share one day, so only the separator and the time format vary between
    // locales.
    const StampCase cases[] = {
        {"cs_CZ", QDateTime(day, QTime(9, 5, 7)), "24.05.13 9:05:07"},
        {"en_US", QDateTime(day, QTime(9, 5, 7)), "24/05/13 9:05:07 AM"},
        {"en_US", QDateTime(day, QTime(21, 5, 7)), "24/05/13 9:05:07 PM"},
        {"de_DE", QDateTime(day, QTime(9, 5, 7)), "24.05.13 09:05:07"},
        // year first in the locale, still year-month-day here; separator with a blank trimmed
        {"sv_SE", QDateTime(day, QTime(9, 5, 7)), "24-05-13 09:05:07"},
        {"hu_HU", QDateTime(day, QTime(9, 5, 7)), "24.05.13 9:05:07"},
        // time zone in front of the time
        {"zh_CN", QDateTime(day, QTime(9, 5, 7)), "24/05/13 09:05:07"},
        // no separator in the short date: the slash
        {"C", QDateTime(QDate(2005, 1, 2), QTime(23, 59, 59)), "05/01/02 23:59:59"},
    };
    // The locale name goes to the failure message, so a mismatch says which row failed.
    for (const StampCase& c : cases)
        EXPECT_EQ(logTimeStamp(c.when, QLocale(QString::fromLatin1(c.locale))), QString::fromUtf8(c.expected))
            << c.locale;
}

TEST_F(LogFixture, NewEntryIsStampedAndAppendedTextCompletesTheLastLine) {
    // The clock is read on both sides of the call; if the second turns over in between, the stamp
    // may match either reading, and the check accepts both.
    const QDateTime before = QDateTime::currentDateTime();
    // True starts a stamped line, and the next call with false adds "ok" straight after the dots,
    // with no space added.
    zapis_log(QStringLiteral("Exportuji výsledky do /tmp/a.csv..."), true);
    zapis_log(QStringLiteral("ok"), false);
    const QDateTime after = QDateTime::currentDateTime();

    ASSERT_EQ(view->lines().size(), 1);
    const QString line = view->lines().front();
    // Two spaces separate the stamp from the entry's text.
    const QString text = QStringLiteral("  Exportuji výsledky do /tmp/a.csv...ok");
    ASSERT_TRUE(line.endsWith(text)) << line.toStdString();
    // Cutting the known text off the end leaves just the stamp.
    const QString stamp = line.chopped(text.size());
    EXPECT_TRUE(stamp == logTimeStamp(before) || stamp == logTimeStamp(after)) << stamp.toStdString();
}

TEST_F(LogFixture, AppendWithoutAnyLineStartsAnUnstampedLine) {
    zapis_log(QStringLiteral("first"), true);
    // After a clear there is no last line to complete, so the appended piece must start a line of
    // its own, without a stamp.
    view->clear(); // what "Vymazat" leaves behind
    zapis_log(QStringLiteral(" ok"), false);
    EXPECT_EQ(view->lines(), QStringList{QStringLiteral(" ok")});
    // Once that loose line exists, later appends complete it like any other line.
    zapis_log(QStringLiteral("!"), false);
    EXPECT_EQ(view->lines(), QStringList{QStringLiteral(" ok!")});
}

// The registered label reads "en" while the first text is wanted and "cs" while the second is, so
// the label's text decides which text each call writes.
TEST_F(LogFixture, LanguageLabelPicksTheText) {
    QLabel langTo(QStringLiteral("en"));
    registerLanguageLabel(&langTo);
    zapis_log_locale(QStringLiteral("zjišťuji novější verzi..."), QStringLiteral("checking for a newer version..."), true);
    langTo.setText(QStringLiteral("cs"));
    // The `LocalText` form carries both texts as one value and chooses the same way as the
    // two-argument form.
    zapis_log_locale(quorvex::LocalText{QStringLiteral(" hotovo"), QStringLiteral(" done")}, false);
    ASSERT_EQ(view->lines().size(), 1);
    EXPECT_TRUE(view->lines().front().endsWith(QStringLiteral("  zjišťuji novější verzi... done")));
}

// Logging is switched off after one entry, so the test can show that neither new entries nor
// appended pieces reach the view, and no file is created.
TEST_F(LogFixture, SwitchedOffLogsNothingAnywhere) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("qx_log.txt"));
    zapis_log(QStringLiteral("before"), true);
    setLogFilePath(path);
    view->setLoggingEnabled(false);
    zapis_log(QStringLiteral("new"), true);
    zapis_log(QStringLiteral(" tail"), false);
    EXPECT_EQ(view->lines().size(), 1);
    EXPECT_TRUE(view->lines().front().endsWith(QStringLiteral("  before")));
    EXPECT_FALSE(QFile::exists(path));

    // Switching back on makes the next entry start a new line again.
    view->setLoggingEnabled(true);
    zapis_log(QStringLiteral("again"), true);
    EXPECT_EQ(view->lines().size(), 2);
}

// The first write to a file that does not exist yet copies the whole view into it, start lines and
// earlier entries included.
TEST_F(LogFixture, NewFileStartsWithTheWholeViewThenGrowsEntryByEntry) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("qx_log.txt"));
    writeStartLines();
    zapis_log(QStringLiteral("before the file"), true);
    // Setting the path writes nothing by itself; the file appears with the next entry.
    setLogFilePath(path);

    zapis_log(QStringLiteral("Soubor řádek.txt"), true);
    // The file holds the view's lines as UTF-8 with no byte order mark and no final break.
    EXPECT_EQ(TempDir::read(path), viewAsFile().toUtf8()); // start lines included, no BOM, no final break
    EXPECT_TRUE(TempDir::read(path).startsWith("Quorvex \xc5\x99 5.3 64bit\r\n****** za"));

    // After the first write, each entry and each appended piece goes into the file as well, so the
    // file keeps matching the view.
    zapis_log(QStringLiteral(" ok"), false);
    zapis_log(QStringLiteral("next"), true);
    zapis_log(QStringLiteral("..."), false);
    EXPECT_EQ(TempDir::read(path), viewAsFile().toUtf8());
    EXPECT_FALSE(TempDir::read(path).endsWith("\r\n"));
}

// A file that already has text keeps it; only entries logged after the path was set are added,
// each after a CRLF.
TEST_F(LogFixture, ExistingFileGetsOnlyTheNewEntries) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("qx_log.txt"), "older run");
    writeStartLines();
    setLogFilePath(path);
    zapis_log(QStringLiteral("this run"), true);
    zapis_log(QStringLiteral(" ok"), false);
    EXPECT_EQ(TempDir::read(path), QByteArray("older run\r\n") + view->lines().back().toUtf8());

    // An empty file gets no break in front of its first entry.
    const QString empty = dir.write(QStringLiteral("empty.txt"), "");
    // Pointing at a second file is enough to start appending there.
    setLogFilePath(empty);
    zapis_log(QStringLiteral("first"), true);
    EXPECT_EQ(TempDir::read(empty), view->lines().back().toUtf8());
}

// In the file, too, the loose piece after a clear goes on a new line (CRLF first) instead of being
// stuck onto the last entry.
TEST_F(LogFixture, AppendAfterVymazatStartsANewLineInTheFileToo) {
    TempDir dir;
    const QString path = dir.file(QStringLiteral("qx_log.txt"));
    setLogFilePath(path);
    zapis_log(QStringLiteral("one"), true);
    const QByteArray before = TempDir::read(path);
    view->clear();
    zapis_log(QStringLiteral("loose"), false);
    EXPECT_EQ(TempDir::read(path), before + "\r\nloose");
}

// The folder does not exist, so every write fails, but only one report line appears however many
// entries follow.
TEST_F(LogFixture, UnwritableFileIsReportedOnceInTheView) {
    TempDir dir;
    setLogFilePath(dir.file(QStringLiteral("missing/folder/qx_log.txt")));
    zapis_log(QStringLiteral("one"), true);
    zapis_log(QStringLiteral(" ok"), false);
    zapis_log(QStringLiteral("two"), true);

    // The report goes above the entry that failed, so that appended texts still complete it.
    const QStringList lines = view->lines();
    // Three lines: the report, the failed entry completed by its append, and the next entry.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("  Nelze zapisovat do souboru logu ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("missing/folder/qx_log.txt")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  one ok")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("  two")));
}

TEST_F(LogFixture, LanguageSwitchSwapsTheFirstVersionWordOnly) {
    view->appendUnstamped(QStringLiteral("Quorvex verze 5.3"));
    view->appendUnstamped(QStringLiteral("nová verze"));
    // Only the first line changes its word; the second line's word stays, and false turns the
    // first line's word back.
    view->swapVersionWord(true);
    EXPECT_EQ(view->lines(), (QStringList{QStringLiteral("Quorvex version 5.3"), QStringLiteral("nová verze")}));
    view->swapVersionWord(false);
    EXPECT_EQ(view->lines(), (QStringList{QStringLiteral("Quorvex verze 5.3"), QStringLiteral("nová verze")}));
    view->swapVersionWord(false); // no "version" left: unchanged
    EXPECT_EQ(view->lines().front(), QStringLiteral("Quorvex verze 5.3"));
}

// The newest view is active; once it is destroyed no view remains, and logging simply does
// nothing.
TEST_F(LogFixture, NewestViewIsTheActiveOne) {
    EXPECT_EQ(activeLogView(), view.get());
    view.reset();
    EXPECT_EQ(activeLogView(), nullptr);
    zapis_log(QStringLiteral("nowhere"), true); // no view: nothing happens, nothing breaks
}

TEST_F(LogFixture, EntryFromAnotherThreadIsWrittenOnTheWindowThreadInOrder) {
    // The worker logs an entry and an appended piece. Neither may touch the widget from that
    // thread.
    std::thread worker([] {
        zapis_log(QStringLiteral("Soubor a.txt"), true);
        zapis_log_locale(QStringLiteral(" změněn"), QStringLiteral(" changed"), false);
    });
    worker.join();
    EXPECT_TRUE(view->hasNoLines()); // nothing touched the view from the worker
    // Processing events on this thread applies the queued pieces in the order they were logged, so
    // the append still completes the stamped line.
    QCoreApplication::processEvents();
    ASSERT_EQ(view->lines().size(), 1);
    EXPECT_TRUE(view->lines().front().endsWith(QStringLiteral("  Soubor a.txt změněn")));
}

// A huge piece is shown cut (laying out a megabyte line would freeze the window for a minute);
// the log file keeps it whole.
TEST_F(LogFixture, AHugePieceIsCutInTheViewButNotInTheFile) {
    TempDir dir;
    // A file that already holds text, so the test can check that both huge pieces are appended
    // after it in full.
    const QString path = dir.write(QStringLiteral("qx_log.txt"), "older run");
    setLogFilePath(path);
    // One million and forty-eight thousand characters, far more than the view keeps on a line.
    const QString huge(1 << 20, QLatin1Char('x'));
    zapis_log(huge, true);
    zapis_log(huge, false);
    ASSERT_EQ(view->lines().size(), 1);
    // The shown line is cut below ten thousand characters and marked with an ellipsis, while the
    // file gets both pieces whole.
    EXPECT_LT(view->lines().front().size(), 10000);
    EXPECT_TRUE(view->lines().front().endsWith(QStringLiteral("x…")));
    EXPECT_TRUE(TempDir::read(path).endsWith(huge.toUtf8() + huge.toUtf8()));
}
