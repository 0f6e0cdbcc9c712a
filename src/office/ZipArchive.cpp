/*
 * Wraps libzip around an in-memory copy of an office document's ZIP bytes so that entries can be
 * listed, read and replaced, and a whole new archive produced as bytes. open keeps the bytes in
 * m_bytes and opens a libzip source and archive over them. It also parses a ZipLayout, which is
 * kept only when it sees as many entries as libzip. read and commit use that layout where it says
 * it can, and otherwise use libzip. replace only records new contents; commit applies them and
 * closes the archive however it ends.
 */
#include "office/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace quorvex::office {

namespace {

QString zipErrorText(zip_error_t* error) {
    const QString text = QString::fromLocal8Bit(zip_error_strerror(error));
    return text;
}

QString archiveErrorText(zip* archive) { return QString::fromLocal8Bit(zip_strerror(archive)); }

} // namespace

ZipArchive::~ZipArchive() { close(); }

// Discards the archive without writing, frees the source, and forgets the layout and every pending
// replacement; m_bytes is kept, and a second call does nothing more since each pointer is nulled.
void ZipArchive::close() {
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    if (m_source)
        zip_source_free(m_source);
    m_source = nullptr;
    m_layout.reset();
    m_replaced.clear();
    m_changed = false;
}

bool ZipArchive::open(const QByteArray& bytes, QString* errorText) {
    // Reopening first drops any earlier archive together with its pending replacements.
    close();
    m_bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source reads m_bytes in place (last argument 0: libzip does not free it), so
    // m_bytes must stay unchanged while open; an empty array still passes a non-null pointer with
    // size 0.
    m_source = zip_source_buffer_create(m_bytes.isEmpty() ? "" : m_bytes.constData(),
                                        static_cast<zip_uint64_t>(m_bytes.size()), 0, &error);
    if (!m_source) {
        if (errorText)
            *errorText = zipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    // The source outlives the archive, which reads from it.
    zip_source_keep(m_source);
    m_zip = zip_open_from_source(m_source, 0, &error);
    if (!m_zip) {
        if (errorText)
            *errorText = zipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(m_source); // the reference zip_open_from_source did not take
        zip_source_free(m_source);
        m_source = nullptr;
        return false;
    }
    zip_error_fini(&error);
    // The plain layout is used only where it sees the very entries libzip does.
    m_layout = ZipLayout::parse(m_bytes);
    // If the layout parser counts, say, 11 entries where libzip counts 12, the layout is dropped
    // and every read and commit goes through libzip.
    if (m_layout && m_layout->entries().size() != zip_get_num_entries(m_zip, 0))
        m_layout.reset();
    return true;
}

QStringList ZipArchive::names() const {
    QStringList out;
    if (!m_zip)
        return out;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Entries whose name libzip cannot return are skipped, so the list can be shorter than the
        // entry count.
        const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (name)
            out << QString::fromUtf8(name);
    }
    return out;
}

// Backslashes count as separators first. Examples: "/etc/x" and "C:x" are unsafe by their start,
// "word/../x" by its ".." step; "a/..b" is not, as only a whole step of two dots counts.
bool ZipArchive::isUnsafeName(const QString& name) {
    QString n = name;
    n.replace(u'\\', u'/');
    if (n.startsWith(u'/') || (n.size() >= 2 && n.at(1) == u':'))
        return true;
    const QStringList steps = n.split(u'/');
    return steps.contains(QStringLiteral(".."));
}

QString ZipArchive::entryName(const QString& partName) {
    QString n = partName;
    n.replace(u'\\', u'/');
    return n;
}

std::optional<QByteArray> ZipArchive::read(const QString& name, QString* errorText) const {
    if (!m_zip)
        return std::nullopt;
    const QByteArray key = name.toUtf8();
    const zip_int64_t index = zip_name_locate(m_zip, key.constData(), 0);
    if (index < 0) {
        if (errorText)
            *errorText = QStringLiteral("no entry %1").arg(name);
        return std::nullopt;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The output buffer is sized from the recorded size, so an entry without one is not read.
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        if (errorText)
            *errorText = archiveErrorText(m_zip);
        return std::nullopt;
    }
    // An entry claiming more than the archive could hold uncompressed is not read at all.
    constexpr zip_uint64_t kLimit = 1024ull * 1024 * 1024;
    // The limit is 1024 × 1024 × 1024 = 1,073,741,824 bytes, checked before either reading path
    // allocates anything.
    if (st.size > kLimit) {
        if (errorText)
            *errorText = QStringLiteral("entry %1 too large").arg(name);
        return std::nullopt;
    }
    // The plain layout serves the read only after the size checks; for an entry it cannot read,
    // libzip decompresses instead.
    if (m_layout && m_layout->canRead(static_cast<int>(index)))
        return m_layout->read(static_cast<int>(index), errorText);
    zip_file_t* file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        if (errorText)
            *errorText = archiveErrorText(m_zip);
        return std::nullopt;
    }
    QByteArray out;
    out.resize(static_cast<qsizetype>(st.size));
    zip_int64_t got = 0;
    // zip_fread may return less than asked, so reading continues until the recorded size is
    // reached; a zero return ends the loop early and is caught by the check below.
    while (got < static_cast<zip_int64_t>(st.size)) {
        const zip_int64_t n = zip_fread(file, out.data() + got, st.size - static_cast<zip_uint64_t>(got));
        if (n < 0) {
            if (errorText)
                *errorText = QString::fromLocal8Bit(zip_file_strerror(file));
            zip_fclose(file);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    // Reading to the end lets libzip check the entry's CRC.
    char probe = 0;
    const zip_int64_t more = got == static_cast<zip_int64_t>(st.size) ? zip_fread(file, &probe, 1) : -1;
    // A probe returning 0 confirms the end of the data; a positive count means more bytes than
    // recorded, and a short read above leaves more at -1, so both fail.
    if (more != 0) {
        if (errorText)
            *errorText = more < 0 ? QString::fromLocal8Bit(zip_file_strerror(file))
                                  : QStringLiteral("entry %1 has another size than recorded").arg(name);
        zip_fclose(file);
        return std::nullopt;
    }
    if (zip_fclose(file) != 0) {
        if (errorText)
            *errorText = archiveErrorText(m_zip);
        return std::nullopt;
    }
    return out;
}

// Entries libzip cannot stat are left out; an entry whose raw data cannot be opened or read keeps
// an empty compressed array, and a short read shrinks it to what was got.
QList<ZipArchive::StoredEntry> ZipArchive::storedEntries() const {
    QList<StoredEntry> out;
    if (!m_zip)
        return out;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, index, 0, &st) != 0)
            continue;
        StoredEntry entry;
        entry.name = QString::fromUtf8(st.name);
        entry.method = st.comp_method;
        entry.crc = st.crc;
        entry.modified = static_cast<qint64>(st.mtime);
        // ZIP_FL_COMPRESSED returns the stored bytes without decompressing them, so two archives
        // can be compared entry by entry with operator==.
        if (zip_file_t* file = zip_fopen_index(m_zip, index, ZIP_FL_COMPRESSED)) {
            entry.compressed.resize(static_cast<qsizetype>(st.comp_size));
            const zip_int64_t got = zip_fread(file, entry.compressed.data(), st.comp_size);
            entry.compressed.resize(got < 0 ? 0 : static_cast<qsizetype>(got));
            zip_fclose(file);
        }
        out.append(entry);
    }
    return out;
}

// Only records the new content: the name must already exist, and a second replace of the same name
// overwrites the first.
bool ZipArchive::replace(const QString& name, const QByteArray& content, QString* errorText) {
    if (!m_zip)
        return false;
    if (zip_name_locate(m_zip, name.toUtf8().constData(), 0) < 0) {
        if (errorText)
            *errorText = QStringLiteral("no entry %1").arg(name);
        return false;
    }
    m_replaced.insert(name, content);
    m_changed = true;
    return true;
}

std::optional<QByteArray> ZipArchive::commit(QString* errorText) {
    if (m_zip && m_layout) {
        QMap<int, QByteArray> contents;
        bool found = true;
        // The loop stops at the first name not found, so any missing entry sends the whole commit
        // to libzip, which then reports it.
        for (auto it = m_replaced.cbegin(); it != m_replaced.cend() && found; ++it) {
            const zip_int64_t index = zip_name_locate(m_zip, it.key().toUtf8().constData(), 0);
            found = index >= 0;
            contents.insert(static_cast<int>(index), it.value());
        }
        // An entry that cannot be replaced here (another method, 64-bit sizes) or a failure
        // leaves it to libzip.
        if (found && m_layout->canRebuild(contents)) {
            // A rebuild that returns nothing falls through to libzip, with the archive still open
            // and the replacements kept.
            if (std::optional<QByteArray> bytes = m_layout->rebuild(contents, nullptr)) {
                close();
                return bytes;
            }
        }
    }
    return commitThroughLibzip(errorText);
}

std::optional<QByteArray> ZipArchive::commitThroughLibzip(QString* errorText) {
    // libzip writes a changed archive to a file of its own next to the one it opened (and
    // renames it over that): both live in a private folder, and the result comes back as bytes.
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (errorText)
            *errorText = why;
        close();
        return std::nullopt;
    };
    if (!m_zip)
        return fail(QStringLiteral("the archive is not open"));
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("cannot create a temporary folder: ") + folder.errorString());
    const QString path = folder.filePath(QStringLiteral("archive.zip"));
    {
        QFile copy(path);
        // libzip reopens the original bytes from this file; the block closes it before zip_open
        // reads it.
        if (!copy.open(QIODevice::WriteOnly) || copy.write(m_bytes) != m_bytes.size() || !copy.flush())
            return fail(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + copy.errorString());
    }
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(path).constData(), 0, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = zipErrorText(&error);
        zip_error_fini(&error);
        return fail(why);
    }
    for (auto it = m_replaced.cbegin(); it != m_replaced.cend(); ++it) {
        const zip_int64_t index = zip_name_locate(archive, it.key().toUtf8().constData(), 0);
        zip_stat_t st;
        zip_stat_init(&st);
        // Each replaced name is looked up in the reopened archive, and its stat supplies the
        // compression method to keep.
        if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
            zip_discard(archive);
            return fail(QStringLiteral("no entry %1").arg(it.key()));
        }
        const QByteArray& content = it.value(); // alive until zip_close below
        zip_source_t* source = zip_source_buffer(archive, content.isEmpty() ? "" : content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        if (!source || zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, ZIP_FL_ENC_UTF_8) != 0) {
            const QString why = archiveErrorText(archive);
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return fail(why);
        }
        // Compressed as before (a stored entry stays stored), at a fast level: the usual level 6
        // takes three times as long for a part a few per cent smaller, and it is the largest
        // cost of a changed document.
        const zip_int32_t method = (st.valid & ZIP_STAT_COMP_METHOD) ? static_cast<zip_int32_t>(st.comp_method)
                                                                    : ZIP_CM_DEFLATE;
        // (libzip forgets the level when the method is the entry's own, so deflate is asked for as
        // the default method, which is deflate.)
        constexpr zip_uint32_t kLevel = 2;
        // A stored entry stays stored; any other is asked for deflate at level 2, and if libzip
        // rejects that, deflate at its default level.
        if (method == ZIP_CM_STORE)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        else if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFAULT, kLevel) != 0)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    // zip_close writes the new archive over the temporary copy; on failure the handle is still
    // valid and is discarded.
    if (zip_close(archive) != 0) {
        const QString why = archiveErrorText(archive);
        zip_discard(archive);
        return fail(why);
    }
    QFile result(path);
    if (!result.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the new archive back: ") + result.errorString());
    // The temporary folder and its files are removed when folder goes out of scope on return.
    QByteArray bytes = result.readAll();
    close();
    return bytes;
}

} // namespace quorvex::office
