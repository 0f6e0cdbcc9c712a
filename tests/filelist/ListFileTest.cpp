// The list file (qxs.dat and exported lists): its bytes, reading it back in every encoding,
// pattern lines, the missing-paths text, and the buttons and menu entries that save and load it.
#include "ListPanelFixture.h"

#include "encoding/EncodingDetection.h"
#include "filelist/ListFile.h"
#include "platform/OutsidePrograms.h"
#include "support/EnvScope.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMouseEvent>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvex;
using filelist::ListFileRead;
using quorvex::test::EnvScope;
using quorvex::test::ListPanelFixture;
using quorvex::test::ModalAnswers;
using quorvex::test::TempDir;

namespace {

// The UTF-8 byte order mark that every written list begins with and that decodeListFile uses to
// choose UTF-8.
QByteArray bom() { return QByteArray("\xEF\xBB\xBF"); }
// The source literals are UTF-8, so accented paths go through fromUtf8.
QString u8(const char* text) { return QString::fromUtf8(text); }

} // namespace

// ---- the file itself -----------------------------------------------------------------------

TEST(ListFileFormat, BytesAreUtf8WithBomAndEveryLineEndedByCrLf) {
    // Each path is followed by CR LF, the last one included, and paths with non-ASCII letters are
    // written as UTF-8.
    EXPECT_EQ(filelist::listFileBytes({QStringLiteral("/a/b.txt"), u8("/č/ů.txt")}),
              bom() + "/a/b.txt\r\n" + u8("/č/ů.txt").toUtf8() + "\r\n");
    // An empty list still gets the mark, so the written file is three bytes, never zero-length.
    EXPECT_EQ(filelist::listFileBytes({}), bom());
}

TEST(ListFileFormat, DecodedByItsPreambleElseByTheAnsiCodePage) {
    // Every encoding case below must decode to this one string, so a wrong guess shows as a
    // mismatch.
    const QString czech = u8("/tmp/žluťoučký kůň");
    // The same path as an editor set to Windows-1250 writes it, byte by byte.
    const QByteArray cp1250("/tmp/\x9E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD\x20\x6B\xF9\xF2");
    // The UTF-16 fixtures are built by hand from the string's code units behind their byte order
    // marks: low byte first for LE, high byte first for BE. This works because each character here
    // fits in one unit.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : czech) {
        le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    }
    struct Case {
        const char* what;
        const char* codePage; // QUORVEX_ANSI_CODEPAGE, nullptr for unset
        QByteArray bytes;
        QString text;
    };
    // Without a mark the bytes go through the ANSI code page, which is Windows-1250 unless the
    // environment variable names another. A UTF-8 file without its mark is therefore read as two
    // ANSI characters per accented letter.
    const Case cases[] = {
        {"UTF-8 with its mark", nullptr, bom() + czech.toUtf8(), czech},
        {"UTF-16 LE", nullptr, le, czech},
        {"UTF-16 BE", nullptr, be, czech},
        {"no mark: Windows-1250 by default", nullptr, cp1250, czech},
        {"no mark: the configured code page", "windows-1252", QByteArray("/caf\xE9"), u8("/café")},
        {"UTF-8 without its mark is read as ANSI", nullptr, u8("ž").toUtf8(), u8("Ĺľ")},
    };
    for (const Case& c : cases) {
        // The scope is created inside the loop, so each case runs with its own code page setting.
        const EnvScope codePage("QUORVEX_ANSI_CODEPAGE", c.codePage);
        EXPECT_EQ(filelist::decodeListFile(c.bytes), std::optional<QString>(c.text)) << c.what;
    }
    // A file that claims UTF-8 and is not cannot be read (rather than load damaged paths).
    EXPECT_EQ(filelist::decodeListFile(bom() + "/a\xC3"), std::nullopt);
}

// listFileLines splits on CR LF, LF or a lone CR. It trims blanks, TAB, control characters and
// no-break spaces at both ends, drops lines left empty, and keeps duplicates and inner blanks.
TEST(ListFileFormat, LinesSplitAtAnyLineEndTrimmedAndEmptyOnesSkipped) {
    struct Case {
        const char* what;
        QString text;
        QStringList lines;
    };
    // Two CR LF pairs are two line ends, not an LF CR pair, so only one empty line lies between /a
    // and /b.
    const Case cases[] = {
        {"CR LF, LF and CR", QStringLiteral("/a\r\n/b\n/c\r/d"), {"/a", "/b", "/c", "/d"}},
        {"CR LF CR LF is one empty line", QStringLiteral("/a\r\n\r\n/b\r\n"), {"/a", "/b"}},
        {"blanks, TAB and control characters at the ends",
         u8(" \t/a b \x01\r\n\x7F/c\x1F\r\n\xC2\xA0/d\xC2\xA0"),
         {"/a b", "/c", "/d"}},
        {"lines of blanks only", QStringLiteral("  \r\n\t\r\n"), {}},
        {"duplicates stay", QStringLiteral("/a\r\n/a\r\n"), {"/a", "/a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(filelist::listFileLines(c.text), c.lines) << c.what;
}

// On success the old content is replaced and no temporary file remains in the folder. On failure a
// reason is given and no file is created.
TEST(ListFileFormat, WrittenInPlaceOfTheOldFileOrNotAtAll) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("list.csv"), "old");
    QString reason;
    ASSERT_TRUE(filelist::writeListFile(path, {QStringLiteral("/x")}, &reason)) << reason.toStdString();
    EXPECT_EQ(TempDir::read(path), bom() + "/x\r\n");
    // QDir::Hidden is included so that a leftover temporary file with a leading dot would also be
    // listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.csv")}); // no leftovers

    const QString nowhere = dir.file(QStringLiteral("no-such-folder/list.csv"));
    EXPECT_FALSE(filelist::writeListFile(nowhere, {QStringLiteral("/x")}, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// A line whose last part has wildcards expands to the matching files directly in that folder. Case
// is ignored, hidden files and subfolders are left out, and the line is never reported as missing.
TEST(ListFileLines, PatternLineTakesTheVisibleFilesOfItsFolderOnly) {
    TempDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    // The name txt has no dot, which shows how *.* and ?.* treat a name without an extension.
    // sub.txt, made below, is a folder whose name matches *.txt.
    for (const char* name : {"a.txt", "B.TXT", ".hidden.txt", "c.csv", "txt"}) dir.write(QLatin1String(name), "x");
    QDir(dir.path()).mkpath(QStringLiteral("sub.txt"));
    dir.write(QStringLiteral("sub.txt/d.txt"), "x");

    // The files come in the folder's own order; which files come is what counts here.
    auto sorted = [](QStringList l) {
        // Sorting a copy makes these checks independent of the folder's order, which the last
        // check covers on its own.
        l.sort();
        return l;
    };
    const QString sep = QDir::separator();
    struct Case {
        const char* pattern;
        QStringList names;
    };
    const Case cases[] = {
        {"*.txt", {"B.TXT", "a.txt"}}, // case ignored; no hidden file, no folder, nothing from below
        {"?.*", {"B.TXT", "a.txt", "c.csv"}},
        {"*.*", {"B.TXT", "a.txt", "c.csv", "txt"}}, // as the browser's mask: "*.*" takes "txt" too
        {"*.doc", {}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const QString& name : c.names) expected << folder + sep + name;
        // Native separators give the line the same form a list file holds on this platform.
        const filelist::ListLine line = filelist::resolveListLine(folder + sep + QLatin1String(c.pattern));
        EXPECT_EQ(sorted(line.paths), expected) << c.pattern;
        EXPECT_FALSE(line.missing) << c.pattern; // a pattern is never a missing path
    }
    // A pattern over a folder that is not there gives nothing and is not reported either.
    EXPECT_EQ(filelist::resolveListLine(folder + sep + QStringLiteral("none") + sep + QStringLiteral("*.txt")).paths,
              QStringList());

    // The order is the one the folder lists, as QDir gives it unsorted.
    QDir unsorted(dir.path(), QStringLiteral("*.txt"), QDir::Unsorted, QDir::Files);
    QStringList inFolderOrder;
    for (const QString& name : unsorted.entryList()) inFolderOrder << folder + sep + name;
    // expandPatternLine keeps the unsorted order QDir gives, so the expected list is built with
    // the same filter and no sorting.
    EXPECT_EQ(filelist::expandPatternLine(folder + sep + QStringLiteral("*.txt")), inFolderOrder);
}

// A line without wildcards yields itself only when it names an existing file. A missing path or a
// folder is flagged missing and yields no paths.
TEST(ListFileLines, PlainLineIsAnExistingFileOrMissing) {
    TempDir dir;
    const QString file = QDir::toNativeSeparators(dir.write(QStringLiteral("f.txt"), "x"));
    EXPECT_EQ(filelist::resolveListLine(file).paths, QStringList{file});
    EXPECT_FALSE(filelist::resolveListLine(file).missing);
    for (const QString& line : {file + QStringLiteral(".gone"), QDir::toNativeSeparators(dir.path())}) {
        EXPECT_TRUE(filelist::resolveListLine(line).missing) << line.toStdString(); // a folder is no file
        EXPECT_TRUE(filelist::resolveListLine(line).paths.isEmpty());
    }
}

// With the code page unset, a list without a mark is read in the default code page. A hand-written
// list holding the accented name that way resolves to the real file, whose name was created as
// UTF-8.
TEST(ListFileLines, HandWrittenAnsiListKeepsAccentedPaths) {
    const EnvScope codePage("QUORVEX_ANSI_CODEPAGE", nullptr);
    TempDir dir;
    const QString accented = QDir::toNativeSeparators(dir.write(u8("kůň.txt"), "x"));
    QByteArray bytes = QDir::toNativeSeparators(dir.path()).toUtf8(); // plain ASCII temporary folder
    bytes += "/k\xF9\xF2.txt\r\n";                                    // "kůň" in Windows-1250
    const QString listPath = dir.write(QStringLiteral("list.txt"), bytes);

    // Both the readable flag and the decoded lines are checked before the single line is resolved.
    const ListFileRead read = filelist::readListFile(listPath);
    ASSERT_TRUE(read.readable);
    ASSERT_EQ(read.lines, QStringList{accented});
    EXPECT_EQ(filelist::resolveListLine(read.lines.first()).paths, QStringList{accented});
}

// missingPathsMessageText keeps up to 2000 characters as they are and joins lines with commas
// above that. When the joined text is over 4000 characters, it is cut to 4000 and three dots are
// appended.
TEST(ListFileLines, MissingPathsJoinedAbove2000AndCutAbove4000Characters) {
    // Lines of 18 characters + CR LF: n lines make exactly 20 n characters.
    auto missing = [](int lines, int extra) {
        QString text;
        // Each line is /m/, an eleven-digit zero-padded number and .txt: 18 characters, and 20
        // with the CR LF. The extra x characters go in front to push the length one past a limit.
        for (int i = 0; i < lines; ++i) text += QStringLiteral("/m/%1.txt\r\n").arg(i, 11, 10, QLatin1Char('0'));
        return QString(extra, QLatin1Char('x')) + text;
    };
    // Replacing CR LF with a comma and a space keeps the length, so 200 lines still make 4000
    // characters after joining, and 4001 with one extra x.
    auto joined = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral(", ")); };
    struct Case {
        const char* what;
        QString text;
        QString shown;
    };
    // 100 lines are 2000 characters and stay as they are; one more x makes 2001, and they are
    // joined. 200 lines are 4000 characters and are joined but not cut; 4001 is cut to 4000 plus
    // three dots.
    const Case cases[] = {
        {"2000: as collected", missing(100, 0), missing(100, 0)},
        {"2001: joined by commas", missing(100, 1), joined(missing(100, 1))},
        {"4000 after joining: not cut", missing(200, 0), joined(missing(200, 0))},
        {"4001: cut to 4000 and marked", missing(200, 1), joined(missing(200, 1)).left(4000) + QStringLiteral("...")},
        {"none", QString(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(filelist::missingPathsMessageText(c.text), c.shown) << c.what;
}

// ---- the list's buttons, menu entries and dialogs ------------------------------------------

namespace {

// Fixture for the saved-list tests. It counts startButtonsEnable signals, finds buttons and menu
// entries by object name, writes qxs.dat directly in the data folder, and collects shown messages
// in modal.seen.
class SavedList : public ListPanelFixture {
protected:
    void SetUp() override {
        ListPanelFixture::SetUp();
        // starts counts the signal, so a test can check that a load enables the start buttons once
        // and that a failed load does not enable them at all.
        QObject::connect(panel, &ui::TFileListPanel::startButtonsEnable, [this] { ++starts; });
    }
    void TearDown() override {
        // The chooser is set through the panel class itself, so it is cleared here to keep one
        // test's chooser from reaching the next.
        ui::TFileListPanel::setListFileChooser({});
        ListPanelFixture::TearDown();
    }
    QString saved() const { return platform::dataFile(QStringLiteral("qxs.dat")); }
    QPushButton* saveButton() const { return control<QPushButton>("Button12"); }
    QPushButton* loadButton() const { return control<QPushButton>("Button13"); }
    QAction* editEntry() const { return panel->menu()->findChild<QAction*>(QStringLiteral("edit_saved_list")); }
    void writeSaved(const QByteArray& bytes) {
        // The data folder may not exist yet, so it is created before the file is opened.
        QDir().mkpath(platform::dataFolder());
        QFile f(saved());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Sends a bare event of the given type to the main window, the way the window system does on
    // activation or show.
    void windowEvent(QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(window.get(), &event);
    }
    int starts = 0;
    ModalAnswers modal;
};

} // namespace

TEST_F(SavedList, SaveWritesPlainPathsAndEnablesLoad) {
    EXPECT_EQ(saveButton()->text(), u8("ulož"));
    EXPECT_EQ(saveButton()->toolTip(), u8("uloží seznam souborů"));
    EXPECT_EQ(loadButton()->text(), QStringLiteral("nahraj"));
    EXPECT_EQ(loadButton()->toolTip(), u8("nahraje uložený seznam souborů"));
    EXPECT_FALSE(loadButton()->isEnabled()); // no qxs.dat yet (the data folder does not even exist)

    // The placeholder, and an empty list, save nothing and say nothing.
    const int logLines = int(window->logView()->lines().size());
    saveButton()->click();
    panel->clearList();
    saveButton()->click();
    EXPECT_FALSE(QFileInfo::exists(saved()));
    EXPECT_EQ(window->logView()->lines().size(), logLines);

    const QString a = file(u8("s/á.txt"), "\xEF\xBB\xBFutf8");
    const QString b = file(QStringLiteral("s/b.txt"));
    panel->addFiles({a, b});
    // The encoding display puts a TAB and the encoding name into the shown text, which the
    // assertion confirms before saving.
    panel->setEncodingDisplay(true);
    ASSERT_TRUE(texts().first().contains(QLatin1Char('\t')));
    saveButton()->click();
    // No TAB and no encoding name: the paths alone, even while the encoding display is on.
    EXPECT_EQ(TempDir::read(saved()), bom() + a.toUtf8() + "\r\n" + b.toUtf8() + "\r\n");
    // A save logs two lines, the second naming the saved file's path.
    EXPECT_EQ(logTail(2), (QStringList{u8("ukládám..."), u8("seznam souborů uložen (") + saved() + QLatin1Char(')')}));
    EXPECT_TRUE(loadButton()->isEnabled());
}

// The saved list holds an empty line, a missing path with leading blanks, a pattern line and c
// twice. Loading replaces the old entry, applies the alphabetical sort, and shows one message for
// the missing path.
TEST_F(SavedList, LoadReplacesTheListSortsItAndReportsMissingPaths) {
    const QString b = file(QStringLiteral("l/b.txt"));
    const QString a = file(QStringLiteral("l/a.txt"));
    file(QStringLiteral("l/.hidden.txt"));
    const QString c = file(QStringLiteral("l/c.csv"));
    const QString gone = path(QStringLiteral("l/gone.txt"));
    writeSaved(bom() + c.toUtf8() + "\r\n\r\n  " + gone.toUtf8() + "\r\n" + path(QStringLiteral("l/*.txt")).toUtf8() + "\r\n" +
               c.toUtf8() + "\r\n");
    panel->addFiles({file(QStringLiteral("old.txt"))});
    panel->setSortMode(filelist::SortMode::Alphabetical);
    // Reset after the earlier addFiles so that only the load's signal is counted.
    starts = 0;

    // The activation event refreshes the load button from the file's existence, as a later test
    // shows, so the click below is not on a disabled button.
    windowEvent(QEvent::WindowActivate);
    ASSERT_TRUE(loadButton()->isEnabled());
    loadButton()->click();

    EXPECT_EQ(texts(), (QStringList{a, b, c, c})); // the old entry is gone; the duplicate stays
    EXPECT_EQ(counter(), QStringLiteral("celkem: 4"));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(logTail(2), (QStringList{u8("nahrávám seznam souborů z ") + saved() + QStringLiteral("..."), u8("seznam souborů načten")}));
    // Each recorded message is its title and text joined by a bar, and the missing path is
    // followed by CR LF.
    EXPECT_EQ(modal.seen, QStringList{QStringLiteral("Quorvex|") + u8("Následující soubory nebyly nalezeny:\r\n") + gone +
                                      QStringLiteral("\r\n")});
    // Panel_loader is the busy indicator, and a small list leaves it hidden.
    EXPECT_TRUE(control("Panel_loader")->isHidden());
}

// With the encoding display on, the shown entry carries the WithEncodingPrefix form, while
// runPaths still returns the bare path.
TEST_F(SavedList, LoadingWithTheEncodingDisplayOnPrefixesTheEntries) {
    const QString a = file(QStringLiteral("e/a.txt"));
    writeSaved(bom() + a.toUtf8() + "\r\n");
    panel->setEncodingDisplay(true);
    panel->loadSavedList();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(texts().first(), encoding::WithEncodingPrefix(a, true));
    EXPECT_EQ(panel->runPaths(), QStringList{a});
}

// None of three failures may change the list, fire the start signal or show a message. A missing
// qxs.dat logs nothing; an undecodable or unreadable one logs the error line.
TEST_F(SavedList, AListThatCannotBeLoadedLeavesTheListAsItWas) {
    const QString kept = file(QStringLiteral("kept.txt"));
    panel->addFiles({kept});
    starts = 0;
    const int logLines = int(window->logView()->lines().size());

    panel->loadSavedList(); // no qxs.dat: nothing at all
    EXPECT_EQ(window->logView()->lines().size(), logLines);

    writeSaved(bom() + "/broken\xC3\r\n"); // claims UTF-8 but is not
    panel->loadSavedList();
    EXPECT_EQ(logTail(1), QStringList{u8("CHYBA PŘI NAČÍTÁNÍ DAT ZE SOUBORU ") + saved()});

    if (::geteuid() != 0) { // root reads anything
        writeSaved(bom() + kept.toUtf8() + "\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(saved()).constData(), 0), 0);
        // The permissions are put back right after the load so that the temporary folder can still
        // be removed.
        panel->loadSavedList();
        ::chmod(QFile::encodeName(saved()).constData(), 0644);
        // The loading line comes before the error, so the message is logged before the read fails.
        EXPECT_EQ(logTail(2), (QStringList{u8("nahrávám seznam souborů z ") + saved() + QStringLiteral("..."),
                                           u8("CHYBA PŘI NAČÍTÁNÍ DAT ZE SOUBORU ") + saved()}));
    }
    EXPECT_EQ(texts(), QStringList{kept});
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(modal.seen.isEmpty());
}

// A failed save logs its start and an error naming the target, and returns false. It must not
// enable load, since no saved list exists.
TEST_F(SavedList, SaveThatFailsSaysSoAndKeepsTheOldFile) {
    panel->addFiles({file(QStringLiteral("f.txt"))});
    const QString nowhere = path(QStringLiteral("no-such-folder/list.csv"));
    EXPECT_FALSE(panel->saveList(nowhere));
    const QStringList tail = logTail(2);
    EXPECT_EQ(tail.first(), u8("ukládám..."));
    EXPECT_TRUE(tail.last().startsWith(u8("CHYBA PŘI UKLÁDÁNÍ SEZNAMU DO SOUBORU ") + nowhere)) << tail.last().toStdString();
    EXPECT_FALSE(loadButton()->isEnabled());
}

TEST_F(SavedList, LargeListLoadsBehindTheBusyIndicatorAndRefusesASaveMeanwhile) {
    const QString a = file(QStringLiteral("big/a.txt"));
    QByteArray line = a.toUtf8() + "\r\n";
    // Enough copies to make the list larger than kBusyLoadBytes, so it loads behind the busy
    // indicator.
    const int copies = int(filelist::kBusyLoadBytes / line.size()) + 2;
    const QByteArray big = bom() + line.repeated(copies);
    const QString listPath = dir.write(QStringLiteral("big.csv"), big);
    writeSaved(bom() + "/old\r\n");
    panel->addFiles({file(QStringLiteral("small.txt"))});

    // A click on "ulož" while the big list is still coming in would keep only what has come so far.
    bool loaderShown = false;
    // The zero-delay timer fires while loadList is still running, as loaderShown proves. It
    // records the indicator and clicks save, which must be refused.
    QTimer::singleShot(0, panel, [&] {
        loaderShown = !control("Panel_loader")->isHidden();
        saveButton()->click();
    });
    panel->loadList(listPath);

    EXPECT_TRUE(loaderShown);
    EXPECT_TRUE(control("Panel_loader")->isHidden());
    EXPECT_EQ(list->count(), copies);
    // qxs.dat keeps its old content, so the save clicked during the load wrote nothing.
    EXPECT_EQ(TempDir::read(saved()), bom() + "/old\r\n");
}

// Before each event the button is set to the opposite of the file's existence, so only the event
// handler can put it right. Once the file is gone, a press on the window disables both the button
// and the entry.
TEST_F(SavedList, LoadButtonAndEditEntryFollowTheFileWhenTheWindowComesBack) {
    EXPECT_FALSE(loadButton()->isEnabled());
    writeSaved(bom());
    for (QEvent::Type type : {QEvent::WindowActivate, QEvent::Show}) {
        loadButton()->setEnabled(!QFileInfo::exists(saved()));
        windowEvent(type);
        EXPECT_TRUE(loadButton()->isEnabled()) << type;
        EXPECT_TRUE(editEntry()->isEnabled()) << type;
    }
    QFile::remove(saved());
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &click); // a click on the window's free area
    EXPECT_FALSE(loadButton()->isEnabled());
    EXPECT_FALSE(editEntry()->isEnabled());
}

// The chooser hook stands in for the file dialog: it records each request and returns answer, and
// an empty answer counts as a cancel.
TEST_F(SavedList, ExportAndImportGoThroughTheirDialogs) {
    QList<ui::TFileListPanel::ListFileRequest> asked;
    QString answer;
    ui::TFileListPanel::setListFileChooser([&](QWidget*, const ui::TFileListPanel::ListFileRequest& r) {
        asked << r;
        return answer;
    });
    const QString a = file(QStringLiteral("x/a.txt"));
    const QString b = file(QStringLiteral("x/b.txt"));
    panel->addFiles({a, b});
    QAction* exportEntry = panel->menu()->findChild<QAction*>(QStringLiteral("export_list"));
    QAction* importEntry = panel->menu()->findChild<QAction*>(QStringLiteral("import_list"));

    exportEntry->trigger(); // cancelled
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].save);
    // An export opens in the data folder and makes sure it exists, yet a cancel writes nothing
    // there.
    EXPECT_EQ(asked[0].folder, platform::dataFolder());
    EXPECT_TRUE(QFileInfo(platform::dataFolder()).isDir()); // the dialog opens in a folder that exists
    EXPECT_EQ(asked[0].filters,
              (QStringList{QStringLiteral("CSV (*.csv)"), QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(asked[0].defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("Exportovat seznam"));
    EXPECT_TRUE(QDir(platform::dataFolder()).isEmpty());

    answer = path(QStringLiteral("export.csv"));
    exportEntry->trigger();
    // An export writes the same bytes as a save, but only to the chosen file.
    EXPECT_EQ(TempDir::read(answer), bom() + a.toUtf8() + "\r\n" + b.toUtf8() + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(saved())); // an export is not the saved list
    EXPECT_FALSE(loadButton()->isEnabled());

    panel->clearList();
    importEntry->trigger();
    // Three requests so far: the cancelled export, the export that wrote, and this import. The
    // import offers all files as its first filter.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_FALSE(asked[2].save);
    EXPECT_EQ(asked[2].filters,
              (QStringList{QStringLiteral("All files (*)"), QStringLiteral("CSV (*.csv)"), QStringLiteral("Text files (*.txt)")}));
    EXPECT_EQ(texts(), (QStringList{a, b}));

    answer.clear(); // cancelled: the list stays
    importEntry->trigger();
    EXPECT_EQ(texts(), (QStringList{a, b}));
}

// The program starter hook records what would be launched. editSavedList with no qxs.dat starts
// nothing; once the file exists, the entry starts the configured editor with the file's path.
TEST_F(SavedList, EditEntryOpensTheSavedListInTheEditor) {
    const QString editor = file(QStringLiteral("bin/editor"), "#!/bin/sh\n");
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ui::setConfiguredEditor(editor);
    QList<QStringList> started;
    platform::setProgramStarter([&](const QString& program, const QStringList& args) {
        started << (QStringList{program} + args);
        return true;
    });
    panel->editSavedList(); // no saved list: nothing to open
    writeSaved(bom());
    // prepareMenu updates the entry's enabled state. A disabled QAction ignores trigger, so
    // without this call nothing would start.
    panel->prepareMenu(QString()); // as opening the menu does
    editEntry()->trigger();
    platform::setProgramStarter({});
    ui::setConfiguredEditor(QString());
    EXPECT_EQ(started, QList<QStringList>{(QStringList{editor, saved()})});
}

// With the window shown and laid out, each button must be visible, sit below the list, stay within
// the file group's width, and overlap no other button.
TEST_F(SavedList, ButtonsSitUnderTheListBesideTheOthers) {
    window->show();
    QApplication::processEvents();
    const QRect listRect = list->geometry();
    QList<QWidget*> row{control("Button5"), control("Button6"), control("otaznik"), saveButton(), loadButton(),
                        control("zobraz_encoding"), control("vyberSoubory_btn")};
    for (QWidget* w : row) {
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
        EXPECT_GT(w->y(), listRect.bottom()) << w->objectName().toStdString();
        EXPECT_LE(w->geometry().right(), window->fileGroup()->width()) << w->objectName().toStdString();
    }
    // Each pair is compared once, with i below j.
    for (qsizetype i = 0; i < row.size(); ++i)
        for (qsizetype j = i + 1; j < row.size(); ++j)
            EXPECT_FALSE(row[i]->geometry().intersects(row[j]->geometry()))
                << row[i]->objectName().toStdString() << " / " << row[j]->objectName().toStdString();
}

// After the language switch, the button texts, the save and load log lines, the missing-files
// message and the error line are all English.
TEST_F(SavedList, InEnglishTheButtonsAndEveryLineAreEnglish) {
    window->langToClick();
    EXPECT_EQ(saveButton()->text(), QStringLiteral("save"));
    EXPECT_EQ(saveButton()->toolTip(), QStringLiteral("Saves the file list"));
    EXPECT_EQ(loadButton()->text(), QStringLiteral("load"));
    EXPECT_EQ(loadButton()->toolTip(), QStringLiteral("Loads the saved file list"));

    const QString a = file(QStringLiteral("en/a.txt"));
    panel->addFiles({a});
    saveButton()->click();
    EXPECT_EQ(logTail(2), (QStringList{QStringLiteral("saving..."), QStringLiteral("The list of files has been saved (") + saved() + QLatin1Char(')')}));

    writeSaved(bom() + a.toUtf8() + "\r\n/gone\r\n");
    loadButton()->click();
    EXPECT_EQ(logTail(2), (QStringList{QStringLiteral("Loading list of files from ") + saved() + QStringLiteral("..."),
                                       QStringLiteral("File list loaded")}));
    EXPECT_EQ(modal.seen, QStringList{QStringLiteral("Quorvex|The following files could not be found:\r\n/gone\r\n")});

    // A lone 0xC3 after the mark is a cut UTF-8 sequence, so decoding fails and the error line is
    // logged.
    writeSaved(bom() + "\xC3");
    loadButton()->click();
    EXPECT_EQ(logTail(1), QStringList{QStringLiteral("ERROR LOADING DATA FROM FILE ") + saved()});
}
