// The archives office documents come in, rebuilt straight from their bytes: what other ZIP readers
// see of the result, and what a damaged entry gives.
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"
#include "office/ZipArchive.h"
#include "platform/DataFolder.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <zip.h>

using namespace quorvex::engine;
using namespace quorvex::office;
using quorvex::test::TempDir;

namespace {

// A bitwise CRC-32, apart from the one the program uses.
quint32 crc32Of(const QByteArray& bytes) {
    // Each byte is folded in least significant bit first. 0u - (crc & 1) is all ones when the low
    // bit is set and zero otherwise, so the polynomial 0xedb88320 is XORed in only in that case.
    quint32 crc = 0xffffffffu;
    for (char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The final inversion pairs with the all-ones start, which is the CRC-32 form that ZIP headers
    // carry.
    return ~crc;
}

// Raw deflate data: qCompress gives a 4-byte length, then a zlib stream (2-byte header, 4-byte
// checksum at the end).
QByteArray rawDeflate(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return QByteArray("\x03\x00", 2); // one empty final block
    const QByteArray z = qCompress(bytes, 6);
    // Drops 6 bytes at the front (the 4-byte length and the 2-byte header) and 4 at the end, which
    // is 10 bytes in all.
    return z.mid(6, z.size() - 10);
}

// Writes little-endian, as every ZIP field is, and only the low 16 bits of v.
void add16(QByteArray& out, quint32 v) {
    out.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}
void add32(QByteArray& out, quint32 v) {
    add16(out, v & 0xffff);
    add16(out, v >> 16);
}

// One entry as buildZip writes it. content is the uncompressed bytes, and the CRC and both sizes
// are worked out from it.
struct Member {
    QByteArray name;
    QByteArray content;
    int method;       // 0 stored, 8 deflated
    bool descriptor;  // sizes and CRC after the data (general purpose bit 3)
    QByteArray extra; // in both headers
    QByteArray comment;
};

// Deflated, with no descriptor, extra field or comment unless asked for.
Member member(const QByteArray& name, const QByteArray& content, int method = 8, bool descriptor = false,
              const QByteArray& extra = {}, const QByteArray& comment = {}) {
    return Member{name, content, method, descriptor, extra, comment};
}

struct Built {
    QByteArray bytes;
    QList<QByteArray> records; // each member's local header, data and descriptor, as written
};

// Writes an archive the way other tools do, with what libzip itself never writes: data
// descriptors, a central directory in another order than the entries, bytes before the first.
Built buildZip(const QList<Member>& members, const QByteArray& comment, bool reversedDirectory = false,
               const QByteArray& prefix = {}) {
    // The prefix goes first, so every offset below already counts it.
    Built b;
    b.bytes = prefix;
    QList<qint64> offsets;
    for (const Member& m : members) {
        // The compressed size is data's and the uncompressed size is content's, while the CRC is
        // always taken over content.
        const QByteArray data = m.method == 8 ? rawDeflate(m.content) : m.content;
        const quint32 crc = crc32Of(m.content);
        QByteArray r;
        // A local header: signature, version needed 20, flags, method, time, date, CRC, the two
        // sizes, and the name and extra lengths. That is 30 bytes before the name.
        add32(r, 0x04034b50);
        add16(r, 20);
        // With bit 3 set, the CRC and sizes in this header are zero, and the real values follow
        // the data in a descriptor with its own signature.
        add16(r, m.descriptor ? 0x0008 : 0);
        add16(r, quint32(m.method));
        add16(r, 0x6000); // 12:00
        add16(r, 0x5a21); // 2025-01-01
        add32(r, m.descriptor ? 0 : crc);
        add32(r, m.descriptor ? 0 : quint32(data.size()));
        add32(r, m.descriptor ? 0 : quint32(m.content.size()));
        add16(r, quint32(m.name.size()));
        add16(r, quint32(m.extra.size()));
        r += m.name + m.extra + data;
        if (m.descriptor) {
            add32(r, 0x08074b50);
            add32(r, crc);
            add32(r, quint32(data.size()));
            add32(r, quint32(m.content.size()));
        }
        // The offset of this record, which its central directory entry points to.
        offsets.append(b.bytes.size());
        b.bytes += r;
        b.records.append(r);
    }
    const qint64 directory = b.bytes.size();
    for (int k = 0; k < members.size(); ++k) {
        // With reversedDirectory the directory lists the members last to first, while each offset
        // still points at that member's own record.
        const int i = reversedDirectory ? int(members.size()) - 1 - k : k;
        const Member& m = members[i];
        // Compressed again to learn the compressed size. For the same input this gives the same
        // bytes as in the local record.
        const QByteArray data = m.method == 8 ? rawDeflate(m.content) : m.content;
        add32(b.bytes, 0x02014b50);
        // Version made by: a high byte of 3 marks a Unix host, so the high half of the external
        // attributes below is a file mode.
        add16(b.bytes, 0x031e);
        add16(b.bytes, 20);
        add16(b.bytes, m.descriptor ? 0x0008 : 0);
        add16(b.bytes, quint32(m.method));
        add16(b.bytes, 0x6000);
        add16(b.bytes, 0x5a21);
        add32(b.bytes, crc32Of(m.content));
        add32(b.bytes, quint32(data.size()));
        add32(b.bytes, quint32(m.content.size()));
        add16(b.bytes, quint32(m.name.size()));
        add16(b.bytes, quint32(m.extra.size()));
        add16(b.bytes, quint32(m.comment.size()));
        // Disk number start and internal attributes, both zero.
        add16(b.bytes, 0);
        add16(b.bytes, 0);
        add32(b.bytes, 0x81a40000u); // -rw-r--r--
        // Central entries carry the full CRC and sizes even for descriptor members.
        add32(b.bytes, quint32(offsets[i]));
        b.bytes += m.name + m.extra + m.comment;
    }
    const qint64 directorySize = b.bytes.size() - directory;
    // End of central directory: disk numbers of zero, the entry counts, the directory size and
    // offset, and then the archive comment.
    add32(b.bytes, 0x06054b50);
    add16(b.bytes, 0);
    add16(b.bytes, 0);
    add16(b.bytes, quint32(members.size()));
    add16(b.bytes, quint32(members.size()));
    add32(b.bytes, quint32(directorySize));
    // Measured from the start of the bytes, so the prefix is included.
    add32(b.bytes, quint32(directory));
    add16(b.bytes, quint32(comment.size()));
    b.bytes += comment;
    return b;
}

QByteArray xmlOf(const char* word, int paragraphs) {
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document><w:body>";
    for (int i = 0; i < paragraphs; ++i)
        x += "<w:p><w:t>" + QByteArray(word) + ' ' + QByteArray::number(i * 7919 % 1000) + "</w:t></w:p>";
    return x + "</w:body></w:document>";
}

// What libzip reads back (checking each CRC, and that the local headers agree with the central
// directory): contents and methods by name, and the archive comment.
struct LibzipView {
    bool opened = false;
    QMap<QByteArray, QByteArray> contents;
    QMap<QByteArray, int> methods;
    QByteArray comment;
};

// Opens the archive from memory with ZIP_CHECKCONS and reads every entry by index. An entry that
// cannot be read in full, or that has bytes beyond its recorded size, is stored as "<unreadable>",
// so the comparison fails with a visible value.
LibzipView readWithLibzip(const QByteArray& bytes) {
    LibzipView v;
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0, libzip does not free the buffer of bytes, so bytes must outlive z.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* z = source ? zip_open_from_source(source, ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    // After a failed open the source is still the caller's to free; after a successful one,
    // zip_close frees it.
    if (!z) {
        if (source)
            zip_source_free(source);
        return v;
    }
    v.opened = true;
    int length = 0;
    if (const char* c = zip_get_archive_comment(z, &length, ZIP_FL_ENC_RAW))
        v.comment = QByteArray(c, length);
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray content(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        char probe;
        // The one-byte probe must read nothing, so an entry longer than its recorded size also
        // counts as unreadable.
        const bool ok = f && zip_fread(f, content.data(), st.size) == zip_int64_t(st.size) && zip_fread(f, &probe, 1) == 0;
        if (f)
            zip_fclose(f);
        v.contents.insert(QByteArray(st.name), ok ? content : QByteArray("<unreadable>"));
        v.methods.insert(QByteArray(st.name), st.comp_method);
    }
    zip_close(z);
    return v;
}

// Runs another ZIP reader over the archive, when it is installed: it must succeed.
void expectTool(const QString& program, const QStringList& arguments) {
    // A tool that is not installed is skipped without failing the test.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return;
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    // Both outputs go into the message so that a failing tool's complaint is shown.
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << program.toStdString() << ": " << p.readAllStandardOutput().toStdString()
        << p.readAllStandardError().toStdString();
}

} // namespace

TEST(ZipLayoutTest, ReplacedEntryIsReadableEverywhereAndEveryOtherEntryKeepsItsBytes) {
    const QByteArray document = xmlOf("Quorvex", 400);
    const QByteArray changed = xmlOf("Zorvex", 420);
    const QByteArray timestamp("\x55\x54\x05\x00\x01\x00\x00\x00\x60", 9); // extended time field
    struct Case {
        const char* what;
        QList<Member> members;
        QByteArray replaced;
        QByteArray comment;
        bool reversed;
        QByteArray prefix;
        bool plain; // rebuilt from its bytes, not by libzip
    } cases[] = {
        {"deflated, the middle one replaced",
         {member("[Content_Types].xml", xmlOf("types", 5)), member("word/document.xml", document),
          member("word/media/a.png", "PNG\x01\x02", 0)},
         "word/document.xml", {}, false, {}, true},
        {"data descriptors",
         {member("[Content_Types].xml", xmlOf("types", 5), 8, true), member("word/document.xml", document, 8, true),
          member("word/styles.xml", xmlOf("style", 30), 8, true)},
         "word/document.xml", {}, false, {}, true},
        {"comments and extra fields",
         {member("[Content_Types].xml", xmlOf("types", 5), 8, false, timestamp, "first"),
          member("word/document.xml", document, 8, false, timestamp, "the document")},
         "word/document.xml", "archive comment", false, {}, true},
        {"a stored entry replaced stays stored",
         {member("word/document.xml", document, 0), member("docProps/app.xml", xmlOf("app", 3), 0)},
         "word/document.xml", {}, false, {}, true},
        {"a directory in another order, the first entry replaced",
         {member("word/document.xml", document), member("word/header1.xml", xmlOf("head", 4)),
          member("word/footer1.xml", xmlOf("foot", 4))},
         "word/document.xml", {}, true, {}, true},
        {"an empty entry replaced",
         {member("word/document.xml", {}), member("word/header1.xml", xmlOf("head", 4))},
         "word/document.xml", {}, false, {}, true},
        {"bytes before the first entry: left to libzip",
         {member("word/document.xml", document), member("word/header1.xml", xmlOf("head", 4))},
         "word/document.xml", {}, false, QByteArray(64, 'x'), false},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Built original = buildZip(c.members, c.comment, c.reversed, c.prefix);
        ZipArchive zip;
        QString error;
        ASSERT_TRUE(zip.open(original.bytes, &error)) << error.toStdString();
        // Bytes before the first entry make the layout not plain. The rebuild is then left to
        // libzip, and the record-order check below is skipped.
        EXPECT_EQ(zip.isPlainLayout(), c.plain);
        // Every entry reads back as written, whatever the layout.
        for (const Member& m : c.members)
            EXPECT_EQ(zip.read(QString::fromUtf8(m.name), nullptr), std::optional<QByteArray>(m.content)) << m.name.constData();
        ASSERT_TRUE(zip.replace(QString::fromUtf8(c.replaced), changed, &error));
        const std::optional<QByteArray> rebuilt = zip.commit(&error);
        ASSERT_TRUE(rebuilt) << error.toStdString();

        const LibzipView view = readWithLibzip(*rebuilt);
        ASSERT_TRUE(view.opened);
        EXPECT_EQ(view.comment, c.comment);
        EXPECT_EQ(view.contents.size(), c.members.size());
        for (const Member& m : c.members) {
            EXPECT_EQ(view.contents.value(m.name), m.name == c.replaced ? changed : m.content) << m.name.constData();
            // Each entry keeps its method, so a stored entry that is replaced stays stored.
            EXPECT_EQ(view.methods.value(m.name), m.method) << m.name.constData();
        }
        if (c.plain) {
            // Local header, data and descriptor of every other entry, byte for byte, in order.
            qsizetype from = 0;
            for (qsizetype i = 0; i < c.members.size(); ++i) {
                if (c.members[i].name == c.replaced)
                    continue;
                const qsizetype at = rebuilt->indexOf(original.records[i], from);
                EXPECT_GE(at, from) << c.members[i].name.constData();
                from = std::max(from, at);
            }
            // The rebuilt archive must itself have the plain layout.
            ZipArchive again;
            ASSERT_TRUE(again.open(*rebuilt, nullptr));
            EXPECT_TRUE(again.isPlainLayout());
        }

        const QString path = folder.write(QStringLiteral("rebuilt.zip"), *rebuilt);
        // unzip -t checks every entry's CRC, and -q keeps the output short.
        expectTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
        // testzip returns None when every entry's CRC checks out, and the replaced entry must
        // equal the expected file byte for byte.
        const QString check = QStringLiteral(
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "assert z.testzip() is None\n"
            "assert z.read(sys.argv[2]) == open(sys.argv[3], 'rb').read()\n");
        const QString expected = folder.write(QStringLiteral("expected.xml"), changed);
        expectTool(QStringLiteral("python3"), {QStringLiteral("-c"), check, path, QString::fromUtf8(c.replaced), expected});
    }
}

// Content that does not compress, and a large part, still come back exactly, also for other
// readers.
TEST(ZipLayoutTest, ReplacedContentOfAnySizeOrKindComesBackExactly) {
    QByteArray noise(300 * 1024, '\0');
    // The fixed seed 7 gives the same noise on every run.
    QRandomGenerator random(7);
    for (char& c : noise)
        c = static_cast<char>(random.bounded(256));
    // The contents are 300 KiB of random bytes, which deflate cannot shrink, and a large XML part.
    for (const QByteArray& content : {noise, xmlOf("Zorvex", 40000)}) {
        const Built original = buildZip({member("word/document.xml", xmlOf("Quorvex", 40))}, {}, false, {});
        ZipArchive zip;
        ASSERT_TRUE(zip.open(original.bytes, nullptr));
        ASSERT_TRUE(zip.replace(QStringLiteral("word/document.xml"), content, nullptr));
        const std::optional<QByteArray> rebuilt = zip.commit(nullptr);
        ASSERT_TRUE(rebuilt);
        const LibzipView view = readWithLibzip(*rebuilt);
        ASSERT_TRUE(view.opened);
        EXPECT_TRUE(view.contents.value("word/document.xml") == content) << content.size();
        ZipArchive again;
        ASSERT_TRUE(again.open(*rebuilt, nullptr));
        EXPECT_TRUE(again.read(QStringLiteral("word/document.xml"), nullptr) == std::optional<QByteArray>(content));
    }
}

// Damage inside an entry's data or in its recorded CRC or size is an error when the entry is read,
// and in a run the document keeps its bytes, with the read error status.
TEST(ZipLayoutTest, DamagedEntryIsAnErrorAndTheDocumentStaysUntouched) {
    const QByteArray document = xmlOf("Quorvex", 200);
    const QList<Member> members{member("[Content_Types].xml", xmlOf("types", 3)), member("word/document.xml", document)};
    const Built good = buildZip(members, {});
    // The first central directory signature marks where the directory starts. The next one is the
    // record of word/document.xml, the second member.
    const qsizetype directory = good.bytes.indexOf(QByteArray("\x50\x4b\x01\x02", 4));
    const qsizetype secondRecord = good.bytes.indexOf(QByteArray("\x50\x4b\x01\x02", 4), directory + 4);
    // The first member's record length, which is where the second member's local header starts.
    const qsizetype localHeader = good.records[0].size();
    // The compressed data lies past the 30-byte fixed header and the name, as there is no extra
    // field.
    const qsizetype dataAt = localHeader + 30 + members[1].name.size();
    // Returns a copy of the good bytes with each change written over its offset, so the size stays
    // the same.
    auto patched = [&](std::initializer_list<std::pair<qsizetype, QByteArray>> changes) {
        QByteArray b = good.bytes;
        for (const auto& [at, with] : changes)
            b.replace(at, with.size(), with);
        return b;
    };
    // Going by the field order buildZip writes, the CRC sits at offset 14 in a local header and at
    // 16 in a central record, and the uncompressed size sits at 24 in a central record.
    const QByteArray wrongCrc(4, '\x11');
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"the same wrong CRC in both headers", patched({{localHeader + 14, wrongCrc}, {secondRecord + 16, wrongCrc}})},
        {"a wrong CRC in the central directory", patched({{secondRecord + 16, wrongCrc}})},
        {"a wrong size in the central directory", patched({{secondRecord + 24, QByteArray("\x01\x00\x00\x00", 4)}})},
        {"damaged deflate data", patched({{dataAt + 10, QByteArray(16, '\xff')}})},
    };

    TempDir files, data;
    // The runs below write backups, so the data folder points at a temp folder until the end of
    // the test.
    quorvex::platform::setDataFolder(data.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipArchive zip;
        // The archive's structure is intact, so it still opens, and only reading the entry fails.
        ASSERT_TRUE(zip.open(c.bytes, nullptr));
        QString error;
        // Each damaged case must give no value and set error when the entry is read.
        EXPECT_FALSE(zip.read(QStringLiteral("word/document.xml"), &error));
        EXPECT_FALSE(error.isEmpty());

        const QString path = files.write(QStringLiteral("damaged.docx"), c.bytes);
        ReplaceOptions o;
        o.findText = QStringLiteral("Quorvex");
        o.replaceText = QStringLiteral("Zorvex");
        o.officeXml = true;
        o.files = {path};
        RecordingRunHost host;
        Tnahraz worker(o, host);
        worker.start();
        ASSERT_TRUE(worker.wait(60000));
        EXPECT_EQ(host.rows().value(1).status, QStringLiteral("Chyba při čtení DOCX/XLSX"));
        // The run leaves the document's bytes exactly as they were.
        EXPECT_EQ(TempDir::read(path), c.bytes);
    }
    quorvex::platform::setDataFolder({});
}

// Documents as LibreOffice and Python's zipfile write them take the direct way; an encrypted entry
// is left to libzip, which refuses it without the password.
TEST(ZipLayoutTest, OfficeSuitesArchivesAreReadDirectlyAndEncryptedEntriesAreNot) {
    struct Case {
        const char* file;
        const char* part;
        bool readable;
    } cases[] = {
        {"report.docx", "word/document.xml", true},
        {"sheet.xlsx", "xl/sharedStrings.xml", true},
        {"deck.pptx", "ppt/slides/slide1.xml", true},
        {"encrypted.docx", "word/document.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ZipArchive zip;
        ASSERT_TRUE(zip.open(TempDir::read(QStringLiteral(QUORVEX_TEST_DATA "/") + QString::fromLatin1(c.file)), nullptr));
        // All four fixtures have the plain layout, the encrypted one included.
        EXPECT_TRUE(zip.isPlainLayout());
        QString error;
        const std::optional<QByteArray> part = zip.read(QString::fromLatin1(c.part), &error);
        // The encrypted part cannot be read without its password, so it has no value.
        EXPECT_EQ(part.has_value(), c.readable) << error.toStdString();
        if (part) {
            // Each readable part holds an XML declaration.
            EXPECT_TRUE(part->contains("<?xml"));
        }
    }
}
