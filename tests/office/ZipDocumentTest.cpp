/*
 * Tests office documents end to end: the ZipArchive reader and writer, the choice of text parts
 * for each document kind, the XML well-formedness check, and whole replace runs through the
 * Tnahraz worker, whose rows, summary and log a RecordingRunHost records. For each test the
 * fixture points the data folder, where the backup file is kept, at a fresh TempDir. It copies
 * fixtures into a second TempDir so the test-data originals are never written. Each run starts the
 * worker, waits for it to end and only then reads the host, so the checks see a finished run.
 */
#include "engine/RecordingRunHost.h"
#include "engine/Restore.h"
#include "engine/Tnahraz.h"
#include "office/OfficeParts.h"
#include "office/ZipArchive.h"
#include "platform/DataFolder.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quorvex::engine;
using namespace quorvex::office;
using quorvex::test::TempDir;

namespace {

// Reads a file from the test-data folder whose path the QUORVEX_TEST_DATA macro gives.
QByteArray fixture(const QString& name) { return TempDir::read(QStringLiteral(QUORVEX_TEST_DATA "/") + name); }

// Opens the archive afresh from disk and reads one entry. An archive that does not open, or a
// missing entry, gives an empty array, so the callers' contains checks fail instead of the test
// crashing.
QByteArray entry(const QString& path, const QString& name) {
    ZipArchive zip;
    if (!zip.open(TempDir::read(path), nullptr))
        return {};
    return zip.read(name, nullptr).value_or(QByteArray());
}

class ZipDocumentTest : public ::testing::Test {
protected:
    // Set before each test so that backups land in the per-test data folder. It is cleared
    // afterwards so no later test writes there.
    void SetUp() override { quorvex::platform::setDataFolder(data.path()); }
    void TearDown() override { quorvex::platform::setDataFolder({}); }

    // Copies a fixture into the files folder, under another name when one is given, and returns
    // the new path.
    QString copy(const QString& name, const QString& as = {}) {
        return files.write(as.isEmpty() ? name : as, fixture(name));
    }
    // Every run built here has office XML mode and case-sensitive matching on. A test that needs
    // more changes fields after the call.
    ReplaceOptions options(const QString& from, const QString& to, QStringList list) {
        ReplaceOptions o;
        o.findText = from;
        o.replaceText = to;
        o.caseSensitive = true;
        o.officeXml = true;
        o.files = std::move(list);
        return o;
    }
    void run(const ReplaceOptions& o) { runWith(o, host); }
    // Static so that a test can run with a host of its own. The ASSERTs only return from this
    // helper, so a timeout shows as a failure while the calling test goes on.
    static void runWith(const ReplaceOptions& o, RecordingRunHost& h) {
        Tnahraz worker(o, h);
        worker.start();
        ASSERT_TRUE(worker.wait(60000));
        ASSERT_TRUE(h.ended());
    }
    // Rows are read by number, with row 1 for the first file. value gives a default ResultRow when
    // the row is missing, so a short run fails the comparison instead of crashing.
    ResultRow row(int n) const { return host.rows().value(n); }

    TempDir data;
    TempDir files;
    RecordingRunHost host;
    // Sets the ANSI code page for the life of the fixture, so the runs here go by windows-1250
    // when they read input as ANSI.
    quorvex::test::EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
};

TEST(ZipArchiveTest, ReplacingOneEntryKeepsEveryOtherEntryAsStored) {
    const QByteArray original = fixture(QStringLiteral("report.docx"));
    ZipArchive zip;
    ASSERT_TRUE(zip.open(original, nullptr));
    // Taken before the change, so each untouched entry can be compared whole against its rebuilt
    // form.
    const auto before = zip.storedEntries();
    ASSERT_TRUE(zip.replace(QStringLiteral("word/styles.xml"), "<w:styles/>", nullptr));
    QString error;
    // commit builds the new archive bytes and sets error when it fails.
    const std::optional<QByteArray> rebuilt = zip.commit(&error);
    ASSERT_TRUE(rebuilt) << error.toStdString();

    ZipArchive again;
    ASSERT_TRUE(again.open(*rebuilt, nullptr));
    const auto after = again.storedEntries();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name.toStdString());
        EXPECT_EQ(after[i].name, before[i].name) << "order kept";
        if (before[i].name != QLatin1String("word/styles.xml")) {
            EXPECT_EQ(after[i], before[i]);
        }
    }
    EXPECT_EQ(again.read(QStringLiteral("word/styles.xml"), nullptr).value_or(QByteArray()), "<w:styles/>");
}

TEST(ZipArchiveTest, NamesPartsAndUnsafeEntries) {
    // Backslashes become forward slashes.
    EXPECT_EQ(ZipArchive::entryName(QStringLiteral("word\\document.xml")), QStringLiteral("word/document.xml"));
    // Names that climb out with .., start at the root or carry a drive letter are unsafe, with
    // either kind of slash. A double dot inside one name, as in a..b, is not.
    for (const char* bad : {"../x.xml", "word/../../x.xml", "/etc/x.xml", "C:\\x.xml", "word\\..\\..\\x"})
        EXPECT_TRUE(ZipArchive::isUnsafeName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"word/document.xml", "a..b/x.xml", "[Content_Types].xml"})
        EXPECT_FALSE(ZipArchive::isUnsafeName(QString::fromLatin1(good))) << good;

    const QStringList names{"word/footer1.xml", "word/header10.xml", "word/document.xml", "word/header2.xml",
                            "word/headerx.xml", "word/header1.xml.rels", "ppt/slides/slide10.xml",
                            "ppt/slides/slide2.xml", "ppt/slides/_rels/slide1.xml.rels", "xl/sharedStrings.xml"};
    // For Word the main document comes first, then the headers, then the footers, each ordered by
    // number, so header2 comes before header10. headerx, which has no number, and the .rels files
    // are left out.
    EXPECT_EQ(textPartsOf(ZipOfficeKind::Docx, names),
              (QStringList{"word/document.xml", "word/header2.xml", "word/header10.xml", "word/footer1.xml"}));
    EXPECT_EQ(textPartsOf(ZipOfficeKind::Pptx, names), (QStringList{"ppt/slides/slide2.xml", "ppt/slides/slide10.xml"}));
    EXPECT_EQ(textPartsOf(ZipOfficeKind::Xlsx, names), QStringList{"xl/sharedStrings.xml"});
    // The extension is the file name's: a dotted folder gives none.
    EXPECT_EQ(zipOfficeKindOf(QStringLiteral("/a/B.DOCX")), ZipOfficeKind::Docx);
    EXPECT_EQ(zipOfficeKindOf(QStringLiteral("/a/x.docx/readme")), ZipOfficeKind::None);
}

TEST(ZipArchiveTest, WellFormedXmlCheck) {
    // A byte order mark, an XML declaration, a DOCTYPE with an internal subset, character
    // references in both forms, prefixed names, CDATA and comments must all pass.
    for (const char* good : {"<a/>", "\xEF\xBB\xBF<a/>\r\n",
                             "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]><a x=\"1\" y='&amp;'>t&#x41;&#65;"
                             "<b:c/><![CDATA[<&]]><!-- <c> --></a>\n"})
        EXPECT_TRUE(isWellFormedXml(good)) << good;
    // Each of these breaks one rule. The inputs are: nothing or only blanks, unclosed or
    // mismatched tags, two roots, and text outside the root. Then come a raw < or a bare or
    // unterminated & in text or attributes, unquoted or mismatched attribute quotes, and no space
    // between attributes. Last are an unclosed comment, ]]> in text and a stray > after the root.
    for (const char* bad : {"", "  ", "<a>", "<a></b>", "<a/><b/>", "<a>x<y</a>", "<a>&</a>", "<a>&amp</a>",
                            "<a x=1/>", "<a x=\"<\"/>", "text<a/>", "<a>b</a>c", "<a x=\"1\"y=\"2\"/>", "<a><!-- x</a>", "<a>x]]>y</a>",
                            "<a x='1\"/>", "<a x=\"&\"/>", "<a/>>"})
        EXPECT_FALSE(isWellFormedXml(bad)) << bad;
}

TEST_F(ZipDocumentTest, EveryTextPartOfEachKindIsReplacedAndCountedInOneRow) {
    struct Case {
        const char* file;
        const char* find;
        const char* counts;
        // These are the parts that must now hold Zorvex. counts is the row's total over all of
        // them.
        QStringList changedParts;
    } cases[] = {
        // The document's only header and footer are header1 and footer1; the word split by
        // formatting ("Quor" + bold "vex") is not found.
        {"report.docx", "Quorvex", "4x", {"word/document.xml", "word/header1.xml", "word/footer1.xml"}},
        {"deck.pptx", "Quorvex", "3x", {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"}},
        {"gaps.pptx", "Quorvex", "3x", {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide10.xml"}},
        {"sheet.xlsx", "apple", "4x", {"xl/sharedStrings.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = copy(QString::fromLatin1(c.file));
        RecordingRunHost h;
        runWith(options(QString::fromLatin1(c.find), QStringLiteral("Zorvex"), {path}), h);
        // Each document gets one row, with the total over its parts and UTF-8N as both the input
        // and output encoding.
        EXPECT_EQ(h.rows().value(1), (ResultRow{path, "OK", "UTF-8N", "UTF-8N", QString::fromLatin1(c.counts)}));
        for (const QString& part : c.changedParts) {
            const QByteArray xml = entry(path, part);
            EXPECT_TRUE(xml.contains("Zorvex")) << part.toStdString();
            EXPECT_FALSE(xml.contains(c.find)) << part.toStdString();
            // The changed part must still parse as XML.
            EXPECT_TRUE(isWellFormedXml(xml));
        }
        if (QLatin1String(c.file) == QLatin1String("report.docx")) {
            // The split word stays as it was, and the non-ASCII text next to a hit keeps its
            // bytes.
            EXPECT_TRUE(entry(path, QStringLiteral("word/document.xml")).contains("Quor</w:t>"));
            EXPECT_TRUE(entry(path, QStringLiteral("word/document.xml")).contains("Příliš žluťoučký kůň"));
        }
    }
}

TEST_F(ZipDocumentTest, QueueCountsAddUpOverPartsAndDocumentsCountOnce) {
    const QString docx = copy(QStringLiteral("report.docx"));
    const QString nothing = copy(QStringLiteral("deck.pptx"));
    // The queue pairs are applied in turn, and each row lists one count per pair in queue order.
    host.queue = {{QStringLiteral("Quorvex"), QStringLiteral("Q"), {}},
                  {QStringLiteral("Ltd"), QStringLiteral("Inc"), {}},
                  {QStringLiteral("absent"), QStringLiteral("x"), {}}};
    ReplaceOptions o = options({}, {}, {docx, nothing});
    o.tab = RunTab::Queue;
    run(o);
    // The counts are 4x for Quorvex, 1x for Ltd and 0x for absent. The header check below shows
    // that both changes landed in the same part.
    EXPECT_EQ(row(1).counts, QStringLiteral("4x 1x 0x"));
    EXPECT_EQ(row(1).status, QStringLiteral("OK"));
    EXPECT_EQ(row(2).counts, QStringLiteral("3x 0x 0x"));
    EXPECT_EQ(host.summary().filesLookedAt, 2);
    // Neither document counts as not found, although the third pair matches nowhere, because both
    // had hits from the first pair.
    EXPECT_EQ(host.summary().notFound, 0);
    EXPECT_TRUE(entry(docx, QStringLiteral("word/header1.xml")).contains("Header of Q Inc"));
}

TEST_F(ZipDocumentTest, OnlyShowCountsAndLeavesTheArchiveByteForByte) {
    const QString docx = copy(QStringLiteral("report.docx"));
    const QByteArray before = TempDir::read(docx);
    ReplaceOptions o = options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {docx});
    // Counts only: the archive must come back byte for byte as it was.
    o.onlyShow = true;
    run(o);
    EXPECT_EQ(row(1).status, QStringLiteral("OK"));
    EXPECT_EQ(row(1).counts, QStringLiteral("4x"));
    EXPECT_EQ(TempDir::read(docx), before);
}

TEST_F(ZipDocumentTest, BrokenDocumentsGetAnErrorAndStayUntouchedWhileTheRunGoesOn) {
    const QString truncated = copy(QStringLiteral("truncated.docx"));
    const QString climbing = copy(QStringLiteral("climbing.docx"));
    // Not a ZIP at all, although its text holds the search word.
    const QString notXml = files.write(QStringLiteral("plain.docx"), "Quorvex, but no archive");
    const QString encrypted = copy(QStringLiteral("encrypted.docx")); // every entry behind a password
    const QString good = copy(QStringLiteral("deck.pptx"));
    // A change that would leave the XML unreadable is refused as a whole.
    const QString breaking = copy(QStringLiteral("report.docx"), QStringLiteral("breaking.docx"));
    QMap<QString, QByteArray> before;
    // The good deck.pptx is left out here because it is meant to change.
    for (const QString& p : {truncated, climbing, notXml, breaking, encrypted})
        before[p] = TempDir::read(p);

    // The four broken documents come first, so rows 1 to 4 are theirs, and the run must still
    // reach deck.pptx as row 5.
    run(options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {truncated, climbing, notXml, encrypted, good}));
    for (int r : {1, 2, 3, 4}) {
        EXPECT_EQ(row(r).status, QStringLiteral("Chyba při čtení DOCX/XLSX")) << r;
    }
    EXPECT_EQ(row(5).status, QStringLiteral("OK"));
    EXPECT_EQ(host.summary().failed, 4);
    // notFound also counts the four failed documents.
    EXPECT_EQ(host.summary().notFound, 4);
    const QStringList log = host.logLines(true);
    // climbing.docx holds an entry named ../outside.xml. It must be logged exactly once, and no
    // such file may appear in the folder above the copies.
    EXPECT_TRUE(log.filter(QStringLiteral("unsafe archive entry name ../outside.xml")).size() == 1) << log.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(QFileInfo(files.path()).dir().filePath(QStringLiteral("outside.xml"))));

    RecordingRunHost second;
    // Replacing with "<b" would leave an unclosed tag, so the save is refused and the document is
    // not written.
    runWith(options(QStringLiteral("Quorvex"), QStringLiteral("<b"), {breaking}), second);
    EXPECT_EQ(second.rows().value(1).status, QStringLiteral("Chyba při ukládání do DOCX/XLSX"));
    // Each broken document, and the refused one, keeps its exact bytes.
    for (const QString& p : {truncated, climbing, notXml, breaking, encrypted})
        EXPECT_EQ(TempDir::read(p), before[p]) << p.toStdString();
}

// With "zálohuj" a changed document goes into the backup whole, as it was, and only once however
// many parts changed: a restore brings it back like any text file. "jen ukaž" backs up nothing.
TEST_F(ZipDocumentTest, ChangedDocumentIsBackedUpWholeBeforeItIsWritten) {
    const QString docx = copy(QStringLiteral("report.docx"));
    const QString pptx = copy(QStringLiteral("deck.pptx"));
    const QString untouched = copy(QStringLiteral("sheet.xlsx"));
    ReplaceOptions o = options(QStringLiteral("Quorvex"), QStringLiteral("Zenith"), {docx, pptx, untouched});
    o.backupOn = true;
    run(o);
    // The document really changed, so the backup compared below cannot match it by chance.
    ASSERT_NE(TempDir::read(docx), fixture(QStringLiteral("report.docx")));
    const QString backupName = data.file(QStringLiteral("qx_zaloha.dat"));
    const BackupScan scan = scanBackupFile(backupName);
    ASSERT_TRUE(scan.ok) << scan.errorText.toStdString();
    const QByteArray backup = TempDir::read(backupName);
    QMap<QString, QByteArray> records;
    // A path seen twice would mean the document had been backed up once per changed part.
    for (const BackupRecord& r : scan.records) {
        EXPECT_FALSE(records.contains(r.path)) << r.path.toStdString();
        records.insert(r.path, backup.mid(r.contentOffset, r.contentLength));
    }
    // QMap keys are sorted, so deck.pptx comes before report.docx. sheet.xlsx holds no Quorvex, so
    // it stays unchanged and gets no record.
    EXPECT_EQ(records.keys(), (QStringList{pptx, docx}));
    // The record holds the whole archive as it was before the run.
    EXPECT_EQ(records.value(docx), fixture(QStringLiteral("report.docx")));
    EXPECT_EQ(records.value(pptx), fixture(QStringLiteral("deck.pptx")));

    const QString again = copy(QStringLiteral("report.docx"), QStringLiteral("again.docx"));
    ReplaceOptions show = options(QStringLiteral("Quorvex"), QStringLiteral("Zenith"), {again});
    show.backupOn = true;
    show.onlyShow = true;
    RecordingRunHost other;
    runWith(show, other);
    // With only show on, the new document gets no record even though backup is on.
    for (const BackupRecord& r : scanBackupFile(backupName).records) EXPECT_NE(r.path, again);
}

TEST_F(ZipDocumentTest, StoredDocumentKeepsItsModeAndTimeAndPartsStayUtf8) {
    const QString docx = copy(QStringLiteral("report.docx"));
    ::chmod(QFile::encodeName(docx).constData(), 0640);
    const timespec old[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ::utimensat(AT_FDCWD, QFile::encodeName(docx).constData(), old, 0);
    ReplaceOptions o = options(QStringLiteral("žluťoučký"), QStringLiteral("ŘEŘICHOVÝ"), {docx});
    // keepTime asks for the old time back. The ANSI input and UTF-16 LE output choices must leave
    // the parts alone, so they stay UTF-8 with their declaration.
    o.keepTime = true;
    o.inputChoice = 2;  // ANSI
    o.outputChoice = 5; // UTF-16 LE
    run(o);
    EXPECT_EQ(row(1).status, QStringLiteral("OK"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(docx).constData(), &st), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    const QByteArray xml = entry(docx, QStringLiteral("word/document.xml"));
    EXPECT_TRUE(xml.contains(QStringLiteral("Příliš ŘEŘICHOVÝ kůň").toUtf8()));
    EXPECT_TRUE(xml.startsWith("<?xml"));
}

TEST_F(ZipDocumentTest, ReadOnlyDocumentGetsTheStoreStatusAndModeOffTreatsItAsBinary) {
    const QString docx = copy(QStringLiteral("report.docx"));
    ::chmod(QFile::encodeName(docx).constData(), 0444);
    // The document is read-only, so storing fails, the row shows 0x, and the bytes stay as they
    // were.
    run(options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {docx}));
    EXPECT_EQ(row(1).status, QStringLiteral("Chyba při ukládání do DOCX/XLSX"));
    EXPECT_EQ(row(1).counts, QStringLiteral("0x"));
    EXPECT_EQ(TempDir::read(docx), fixture(QStringLiteral("report.docx")));

    RecordingRunHost off;
    ReplaceOptions o = options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {docx});
    // With office mode off, the same ZIP is judged to be a binary file.
    o.officeXml = false;
    runWith(o, off);
    EXPECT_EQ(off.rows().value(1).status, QStringLiteral("binární soubor"));
}

// What LibreOffice itself reads from the changed document, where it is installed.
TEST_F(ZipDocumentTest, LibreOfficeReadsTheChangedText) {
    // The test is skipped where soffice is not on the PATH.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString docx = copy(QStringLiteral("report.docx"));
    run(options(QStringLiteral("Quorvex"), QStringLiteral("Zorvex"), {docx}));
    TempDir out;
    QProcess convert;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the user installation both point into a temp folder, so the conversion runs with a
    // fresh profile.
    env.insert(QStringLiteral("HOME"), out.path());
    convert.setProcessEnvironment(env);
    convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + out.file(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                            QStringLiteral("--outdir"), out.path(), docx});
    // The conversion writes report.txt, named after the document, into the out folder.
    ASSERT_TRUE(convert.waitForFinished(120000));
    const QString text = QString::fromUtf8(TempDir::read(out.file(QStringLiteral("report.txt"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Zorvex builds tools. Příliš žluťoučký kůň."))) << text.toStdString();
    // The word split by formatting was not replaced, so LibreOffice still shows Quorvex there.
    EXPECT_TRUE(text.contains(QStringLiteral("Split word: Quorvex here."))) << text.toStdString();
}

} // namespace
