/*
 * Parses a single-volume ZIP archive held in memory into a list of entries, reads stored or
 * deflated entries back with size and CRC checks, and writes a new archive in which chosen entries
 * are replaced. parse walks from the end record to the central directory and then to each local
 * header, and refuses any layout it cannot account for byte by byte. read and rebuild rely on the
 * offsets parse recorded and on m_bytes, the archive it keeps. rebuild compresses each
 * replacement, copies untouched entries' spans unchanged in local-offset order, and rewrites the
 * central directory and end record with new offsets and sizes.
 */
#include "office/ZipLayout.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace quorvex::office {

namespace {

// Record signatures and the fixed lengths of the local header, central directory record and end
// record; every get/put offset below is relative to the start of one of these records.
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr qint64 kLocalFixed = 30;
constexpr qint64 kCentralFixed = 46;
constexpr qint64 kEndFixed = 22;
// General purpose bits that are tested or cleared: traditional encryption, a data descriptor after
// the data, and strong encryption.
constexpr quint16 kEncrypted = 0x0001;
constexpr quint16 kDataDescriptor = 0x0008;
constexpr quint16 kStrongEncryption = 0x0040;
// The only compression methods handled; any other method makes canRead false.
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;

// Little-endian reads, since every ZIP field is little-endian: bytes 0x34 0x12 read as 0x1234. The
// caller makes sure the bytes lie inside the buffer.
quint16 get16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

quint32 get32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint32>(u[0]) | (static_cast<quint32>(u[1]) << 8) | (static_cast<quint32>(u[2]) << 16) |
           (static_cast<quint32>(u[3]) << 24);
}

// Little-endian writes matching get16/get32, used to patch CRCs, sizes and offsets in copied
// headers.
void put16(char* p, quint16 v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>(v >> 8);
}

void put32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Whether an extra field block holds a ZIP64 field (header id 1). A block that does not split
// into whole fields counts as one: it is not to be trusted with new sizes either.
bool hasZip64Field(const char* extra, qint64 length) {
    // Each field is a 2-byte id, then a 2-byte size, then that many bytes. A tail of 1 to 3 bytes
    // stops short of length, and a size that runs past the block overshoots it; both return true.
    // Example: one field with size 4 in an 8-byte block ends at 8 and returns false.
    qint64 at = 0;
    while (at + 4 <= length) {
        const quint16 id = get16(extra + at);
        const quint16 size = get16(extra + at + 2);
        if (id == 0x0001)
            return true;
        at += 4 + size;
    }
    return at != length;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One of each per thread: the runs work in threads of their own, and allocating a compressor
// costs more than compressing a small part.
libdeflate_decompressor* decompressor() {
    // Allocated on the thread's first call and freed when the thread ends. It may be null if
    // allocation fails, which the callers check.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
    return d.get();
}

libdeflate_compressor* compressor() {
    // Built at kDeflateLevel, so the libdeflate fallback always compresses at that level.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> c(
        libdeflate_alloc_compressor(ZipLayout::kDeflateLevel));
    return c.get();
}

// A part deflated by ISA-L at its level 1: about three times as fast as libdeflate's fastest
// level on document XML, for a result about 5 % larger. Empty when its output does not fit in
// the room given (it then stops; data that does not compress needs more): libdeflate does it.
QByteArray fastDeflate(const QByteArray& content) {
    // Working memory that ISA-L needs for level 1, kept per thread like the libdeflate objects.
    thread_local std::vector<quint8> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    QByteArray out;
    // The output room is the input plus an eighth plus 1024 bytes; 8000 bytes of XML get 9024.
    out.resize(content.size() + content.size() / 8 + 1024);
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    stream.level = 1;
    stream.level_buf = levelBuffer.data();
    stream.level_buf_size = static_cast<quint32>(levelBuffer.size());
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.flush = NO_FLUSH;
    // A single stateless call with end_of_stream set produces one complete raw deflate stream,
    // without a gzip or zlib wrapper, which is the form ZIP stores.
    stream.end_of_stream = 1;
    stream.next_in = reinterpret_cast<quint8*>(const_cast<char*>(content.constData()));
    stream.avail_in = static_cast<quint32>(content.size());
    stream.next_out = reinterpret_cast<quint8*>(out.data());
    stream.avail_out = static_cast<quint32>(out.size());
    // Inputs of 1 GiB or more are refused before the compressor runs, because the size test comes
    // first in the ||. This keeps the 32-bit avail fields and the computed room in range.
    if (content.size() >= (qsizetype(1) << 30) || isal_deflate_stateless(&stream) != COMP_OK)
        return {};
    // total_out is the length of the stream actually written; the unused room is dropped.
    out.resize(static_cast<qsizetype>(stream.total_out));
    return out;
}

} // namespace

// Returns nothing for any archive outside the accepted layout. On success the layout keeps bytes
// in m_bytes, which every later read and rebuild indexes with the offsets recorded here.
std::optional<ZipLayout> ZipLayout::parse(const QByteArray& bytes) {
    const qint64 total = bytes.size();
    const char* data = bytes.constData();
    // A buffer shorter than an end record with no comment cannot be an archive.
    if (total < kEndFixed)
        return std::nullopt;
    // The end record is the last one whose comment reaches exactly to the end of the file.
    qint64 end = -1;
    // The comment length is 16 bits, so the record starts at most 0xffff bytes before the last
    // possible position. In a 100-byte file with no comment, the first candidate, at 78, is the
    // match.
    const qint64 earliest = std::max<qint64>(0, total - kEndFixed - 0xffff);
    // A signature that appears inside the comment is skipped unless its own comment length also
    // ends exactly at the file's end.
    for (qint64 at = total - kEndFixed; at >= earliest; --at) {
        if (get32(data + at) == kEndSignature && at + kEndFixed + get16(data + at + 20) == total) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;
    // End record fields at their fixed offsets: the disk numbers, the entry counts on this disk
    // and in total, and the directory size and offset.
    const quint16 disk = get16(data + end + 4);
    const quint16 directoryDisk = get16(data + end + 6);
    const quint16 entriesHere = get16(data + end + 8);
    const quint16 entryCount = get16(data + end + 10);
    const quint32 directorySize = get32(data + end + 12);
    const quint32 directoryOffset = get32(data + end + 16);
    // One volume, no ZIP64 end records (which would sit between the directory and this record).
    if (disk != 0 || directoryDisk != 0 || entriesHere != entryCount || entryCount == 0xffff ||
        directorySize == 0xffffffff || directoryOffset == 0xffffffff ||
        qint64(directoryOffset) + qint64(directorySize) != end)
        return std::nullopt;

    // Filled entry by entry; any later failure returns nullopt and discards it.
    ZipLayout layout;
    layout.m_bytes = bytes;
    layout.m_centralOffset = directoryOffset;
    layout.m_endOffset = end;
    layout.m_entries.reserve(entryCount);
    // Walks the directory records back to back; each record's length comes from its three variable
    // field lengths.
    qint64 at = directoryOffset;
    for (int i = 0; i < entryCount; ++i) {
        // Room for the fixed part is checked before it is read, so a count larger than the
        // directory holds fails here instead of reading past end.
        if (at + kCentralFixed > end || get32(data + at) != kCentralSignature)
            return std::nullopt;
        Entry e;
        e.flags = get16(data + at + 8);
        e.method = get16(data + at + 10);
        e.crc = get32(data + at + 16);
        e.compressedSize = get32(data + at + 20);
        e.size = get32(data + at + 24);
        const quint16 nameLength = get16(data + at + 28);
        const quint16 extraLength = get16(data + at + 30);
        const quint16 commentLength = get16(data + at + 32);
        const quint16 startDisk = get16(data + at + 34);
        // Offset 42 holds the local header offset. 0xffffffff in any of these 32-bit fields means
        // the real value is in a ZIP64 field, which is refused.
        const quint32 localOffset = get32(data + at + 42);
        e.centralOffset = at;
        e.centralLength = kCentralFixed + nameLength + extraLength + commentLength;
        if (at + e.centralLength > end || startDisk != 0 || e.compressedSize == 0xffffffff || e.size == 0xffffffff ||
            localOffset == 0xffffffff)
            return std::nullopt;
        e.name = QByteArray(data + at + kCentralFixed, nameLength);
        // Checked here for the central record and below for the local header; either one makes the
        // entry fail canRebuild.
        e.zip64Extra = hasZip64Field(data + at + kCentralFixed + nameLength, extraLength);

        // The local header: the same name, method and encryption, its data inside the archive
        // before the directory.
        e.localOffset = localOffset;
        // localOffset is a 32-bit value widened to 64 bits, so the sum cannot wrap; the fixed
        // header must end before the directory.
        if (e.localOffset + kLocalFixed > directoryOffset || get32(data + e.localOffset) != kLocalSignature)
            return std::nullopt;
        const quint16 localNameLength = get16(data + e.localOffset + 26);
        const quint16 localExtraLength = get16(data + e.localOffset + 28);
        // The data starts after the local header's own name and extra lengths; the local extra
        // length may differ from the central one.
        e.dataOffset = e.localOffset + kLocalFixed + localNameLength + localExtraLength;
        const quint16 localFlags = get16(data + e.localOffset + 6);
        const quint16 localMethod = get16(data + e.localOffset + 8);
        // memcmp is tested last. By then the data end, and with it the local name, is known to lie
        // before the directory.
        if (localNameLength != nameLength || localMethod != e.method ||
            (localFlags & (kEncrypted | kStrongEncryption)) != (e.flags & (kEncrypted | kStrongEncryption)) ||
            e.dataOffset + e.compressedSize > directoryOffset ||
            std::memcmp(data + e.localOffset + kLocalFixed, e.name.constData(), nameLength) != 0)
            return std::nullopt;
        // The local extra block lies between the name and dataOffset, which has already been shown
        // to be inside the archive.
        e.zip64Extra = e.zip64Extra ||
                       hasZip64Field(data + e.localOffset + kLocalFixed + localNameLength, localExtraLength);
        layout.m_entries.append(e);
        at += e.centralLength;
    }
    // The records must fill the directory exactly, so a directory size that leaves spare bytes is
    // refused.
    if (at != end)
        return std::nullopt;

    // The entries follow one another from the archive's first byte, none inside another; each
    // spans up to the next (its data descriptor included).
    QList<int> order(layout.m_entries.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting indices rather than entries keeps m_entries in central directory order.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return layout.m_entries[a].localOffset < layout.m_entries[b].localOffset;
    });
    for (int k = 0; k < order.size(); ++k) {
        Entry& e = layout.m_entries[order[k]];
        // The last entry's span ends at the directory. Two entries sharing a local offset fail the
        // next check: the first gets a spanEnd equal to its own localOffset, which lies below its
        // dataOffset.
        e.spanEnd = k + 1 < order.size() ? layout.m_entries[order[k + 1]].localOffset : directoryOffset;
        if ((k == 0 && e.localOffset != 0) || e.dataOffset + e.compressedSize > e.spanEnd)
            return std::nullopt;
    }
    // An archive with no entries must consist of the end record alone.
    if (order.isEmpty() && directoryOffset != 0)
        return std::nullopt;
    return layout;
}

// Out-of-range indices give false, so read and canRebuild rely on this as their bounds check.
bool ZipLayout::canRead(int index) const {
    if (index < 0 || index >= m_entries.size())
        return false;
    const Entry& e = m_entries[index];
    return !(e.flags & (kEncrypted | kStrongEncryption)) && (e.method == kStored || e.method == kDeflated);
}

std::optional<QByteArray> ZipLayout::read(int index, QString* errorText) const {
    // Writes the reason only when the caller asked for one.
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (errorText)
            *errorText = why;
        return std::nullopt;
    };
    if (!canRead(index))
        return fail(QStringLiteral("unsupported entry"));
    const Entry& e = m_entries[index];
    // parse checked that dataOffset plus compressedSize stays before the directory, so the reads
    // below stay inside m_bytes.
    const char* in = m_bytes.constData() + e.dataOffset;
    QByteArray out;
    if (e.method == kStored) {
        // Only when the two sizes agree does copying size bytes stay within the checked data.
        if (e.compressedSize != e.size)
            return fail(QStringLiteral("stored entry with two sizes"));
        out = QByteArray(in, e.size);
    } else {
        // Sized exactly to the recorded size; an entry recorded as 0 bytes gets an empty buffer.
        out.resize(static_cast<qsizetype>(e.size));
        // Null when this thread's allocation failed.
        libdeflate_decompressor* d = decompressor();
        if (!d)
            return fail(QStringLiteral("out of memory"));
        // With no room for more than the recorded size and no actual size asked for, a stream
        // that inflates to any other size fails.
        const libdeflate_result result =
            libdeflate_deflate_decompress(d, in, e.compressedSize, out.data(), e.size, nullptr);
        if (result != LIBDEFLATE_SUCCESS)
            return fail(result == LIBDEFLATE_BAD_DATA ? QStringLiteral("Compressed data invalid")
                                                      : QStringLiteral("entry has another size than recorded"));
    }
    // The CRC is checked for both methods, over the bytes actually produced.
    if (libdeflate_crc32(0, out.constData(), static_cast<size_t>(out.size())) != e.crc)
        return fail(QStringLiteral("CRC error"));
    return out;
}

// Out-of-range indices fail in canRead before m_entries is indexed. An entry with a ZIP64 field is
// refused because its headers are copied unchanged, so that field would keep the old sizes.
// Content of 0x7fffffff bytes or more is refused so its size fits the 32-bit fields.
bool ZipLayout::canRebuild(const QMap<int, QByteArray>& contents) const {
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        if (!canRead(it.key()) || m_entries[it.key()].zip64Extra || it.value().size() >= 0x7fffffff)
            return false;
    }
    return true;
}

std::optional<QByteArray> ZipLayout::rebuild(const QMap<int, QByteArray>& contents, QString* errorText) const {
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (errorText)
            *errorText = why;
        return std::nullopt;
    };
    if (!canRebuild(contents))
        return fail(QStringLiteral("entries not replaceable here"));
    const char* data = m_bytes.constData();

    // Holds, per replaced index, the new stored or compressed bytes and the CRC of the
    // uncompressed content.
    struct NewData {
        QByteArray bytes;
        quint32 crc = 0;
    };
    QMap<int, NewData> fresh;
    // An estimate of the output size, used only for the reserve below: the original size plus, for
    // each replacement, the new compressed size minus the old one. Replacing a 5000-byte part with
    // 3000 bytes in a 100000-byte archive expects 98000.
    qint64 expected = m_bytes.size();
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        const Entry& e = m_entries[it.key()];
        const QByteArray& content = it.value();
        NewData n;
        n.crc = libdeflate_crc32(0, content.constData(), static_cast<size_t>(content.size()));
        // Each replacement keeps the entry's method. Stored content goes in as it is; deflated
        // content goes through ISA-L first.
        if (e.method == kStored) {
            n.bytes = content;
        } else if (n.bytes = fastDeflate(content); !n.bytes.isEmpty()) {
            // done
        } else {
            // Reached when ISA-L returned nothing, either because the output did not fit its room
            // or because the input is 1 GiB or larger.
            libdeflate_compressor* c = compressor();
            if (!c)
                return fail(QStringLiteral("out of memory"));
            // The room is libdeflate's bound for this input, and a result of 0 written bytes is
            // treated as failure.
            const size_t bound = libdeflate_deflate_compress_bound(c, static_cast<size_t>(content.size()));
            n.bytes.resize(static_cast<qsizetype>(bound));
            const size_t written = libdeflate_deflate_compress(c, content.constData(), static_cast<size_t>(content.size()),
                                                               n.bytes.data(), bound);
            if (written == 0)
                return fail(QStringLiteral("cannot compress %1").arg(QString::fromUtf8(e.name)));
            n.bytes.resize(static_cast<qsizetype>(written));
        }
        expected += n.bytes.size() - qint64(e.compressedSize);
        fresh.insert(it.key(), std::move(n));
    }

    // Entries are written in their original local-header order, so untouched entries keep their
    // relative places.
    QList<int> order(m_entries.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return m_entries[a].localOffset < m_entries[b].localOffset; });

    QByteArray out;
    // Clamped at 0 so reserve never gets a negative size.
    out.reserve(static_cast<qsizetype>(std::max<qint64>(expected, 0)));
    // The new local header offset of each entry, indexed like m_entries; it is filled as each
    // header is written and read when the central records are patched.
    QList<qint64> newOffsets(m_entries.size());
    for (int index : std::as_const(order)) {
        const Entry& e = m_entries[index];
        newOffsets[index] = out.size();
        const auto it = fresh.constFind(index);
        if (it == fresh.cend()) {
            // An untouched entry is copied from its local header up to spanEnd, including its data
            // descriptor.
            out.append(data + e.localOffset, static_cast<qsizetype>(e.spanEnd - e.localOffset));
            continue;
        }
        // The local header as it was (versions, method, time, name and extra fields), with the
        // new CRC and sizes in place and no data descriptor following.
        const qsizetype header = out.size();
        // Only the header bytes up to dataOffset are copied; the old data and any descriptor after
        // it are left out.
        out.append(data + e.localOffset, static_cast<qsizetype>(e.dataOffset - e.localOffset));
        // h is taken after the append that may reallocate out, and it is not used after the next
        // append.
        char* h = out.data() + header;
        // Clearing bit 3 tells readers that the CRC and sizes are in this header, since no
        // descriptor follows.
        put16(h + 6, static_cast<quint16>(get16(h + 6) & ~kDataDescriptor));
        put32(h + 14, it->crc);
        put32(h + 18, static_cast<quint32>(it->bytes.size()));
        // The uncompressed size at offset 22 is the replacement's length, which canRebuild kept
        // under 0x7fffffff.
        put32(h + 22, static_cast<quint32>(contents.value(index).size()));
        out.append(it->bytes);
    }

    const qint64 directoryOffset = out.size();
    // Central records are written in index order, as in the original directory, so indices stay
    // the same.
    for (int index = 0; index < m_entries.size(); ++index) {
        const Entry& e = m_entries[index];
        const qsizetype record = out.size();
        out.append(data + e.centralOffset, static_cast<qsizetype>(e.centralLength));
        char* r = out.data() + record;
        // Offsets of 0xffffffff or more would need ZIP64 records, which are not written here.
        if (newOffsets[index] >= 0xffffffff)
            return fail(QStringLiteral("archive too large"));
        put32(r + 42, static_cast<quint32>(newOffsets[index]));
        const auto it = fresh.constFind(index);
        if (it != fresh.cend()) {
            // The same flag change, CRC and sizes as in the local header, so the two headers
            // agree.
            put16(r + 8, static_cast<quint16>(get16(r + 8) & ~kDataDescriptor));
            put32(r + 16, it->crc);
            put32(r + 20, static_cast<quint32>(it->bytes.size()));
            put32(r + 24, static_cast<quint32>(contents.value(index).size()));
        }
    }
    const qint64 directorySize = out.size() - directoryOffset;
    if (directoryOffset >= 0xffffffff || directorySize >= 0xffffffff)
        return fail(QStringLiteral("archive too large"));
    const qsizetype endRecord = out.size();
    // The end record and its comment are copied. The entry counts stay right because each entry is
    // written exactly once; only the directory size and offset are patched.
    out.append(data + m_endOffset, static_cast<qsizetype>(m_bytes.size() - m_endOffset));
    put32(out.data() + endRecord + 12, static_cast<quint32>(directorySize));
    put32(out.data() + endRecord + 16, static_cast<quint32>(directoryOffset));
    return out;
}

} // namespace quorvex::office
