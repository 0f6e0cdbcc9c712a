#include "encoding/EncodingDetection.h"

#include "encoding/Utf8Scan.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <memory>

namespace quorvex::encoding {

namespace {

const unsigned char* ubytes(QByteArrayView v) {
    return reinterpret_cast<const unsigned char*>(v.data());
}

bool startsWith(QByteArrayView head, const char* mark, qsizetype len) {
    return head.size() >= len && std::memcmp(head.data(), mark, static_cast<std::size_t>(len)) == 0;
}

// Reads until buf is full or the file ends. -1 on a read error.
qint64 readFull(QFile& f, unsigned char* buf, qint64 len) {
    qint64 got = 0;
    while (got < len) {
        const qint64 r = f.read(reinterpret_cast<char*>(buf) + got, len - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += r;
    }
    return got;
}

// Opens a path that must be an existing regular file. On failure fills the detection result:
// a missing path is simply "not found"; anything else that stops us reading is a read error.
bool openForDetection(const QString& path, QFile& f, EncodingDetection* failure) {
    const QFileInfo info(path);
    failure->name = EncodingName::NotFound;
    if (!info.exists()) return false;
    if (!info.isFile()) {
        failure->readError = true;
        failure->errorText =
            info.isDir() ? QStringLiteral("is a folder") : QStringLiteral("not a regular file");
        return false;
    }
    f.setFileName(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        failure->readError = true;
        failure->errorText = f.errorString();
        return false;
    }
    return true;
}

// Reads the first min(size, len) bytes; empty on any failure.
QByteArray readHead(const QString& path, qint64 len, bool* ok) {
    QFile f;
    EncodingDetection failure;
    *ok = false;
    if (!openForDetection(path, f, &failure)) return {};
    QByteArray head(len, Qt::Uninitialized);
    const qint64 got = readFull(f, reinterpret_cast<unsigned char*>(head.data()), len);
    if (got < 0) return {};
    head.truncate(got);
    *ok = true;
    return head;
}

} // namespace

QString bomEncodingName(QByteArrayView head) {
    head = head.first(qMin(head.size(), kBomProbeBytes));
    if (startsWith(head, "\xEF\xBB\xBF", 3)) return EncodingName::Utf8;
    if (startsWith(head, "\xFF\xFE", 2)) return EncodingName::Unicode;
    if (startsWith(head, "\xFE\xFF", 2)) return EncodingName::UnicodeBE;
    return EncodingName::AnsiOrUtf8N;
}

bool mayBeUtf8(QByteArrayView bytes) {
    Utf8PairCount count;
    countUtf8Pairs(ubytes(bytes), static_cast<std::size_t>(bytes.size()), &count);
    return count.mayBeUtf8();
}

bool isTextBytes(QByteArrayView bytes) {
    const qsizetype n = qMin(bytes.size(), kZeroProbeBytes);
    return n == 0 || std::memchr(bytes.data(), 0, static_cast<std::size_t>(n)) == nullptr;
}

QString detectEncodingNameOf(QByteArrayView bytes) {
    QString name = bomEncodingName(bytes);
    if (name != EncodingName::AnsiOrUtf8N) return name;
    if (mayBeUtf8(bytes)) {
        const bool valid = isValidUtf8(ubytes(bytes), static_cast<std::size_t>(bytes.size()));
        name = (valid && !bytes.isEmpty()) ? EncodingName::Utf8NOrAnsi : EncodingName::Ansi;
    }
    if ((name == EncodingName::AnsiOrUtf8N || name == EncodingName::Ansi) && !isTextBytes(bytes))
        name = EncodingName::Binary;
    return name;
}

QString zjistiKodovani(const QString& path) {
    bool ok = false;
    const QByteArray head = readHead(path, kBomProbeBytes, &ok);
    return ok ? bomEncodingName(head) : EncodingName::NotFound;
}

bool FileMayBeUTF8(const QString& path) {
    QFile f;
    EncodingDetection failure;
    if (!openForDetection(path, f, &failure)) return false;
    const QByteArray all = f.readAll();
    return f.error() == QFileDevice::NoError && mayBeUtf8(all);
}

bool IsTextFile(const QString& path) {
    bool ok = false;
    const QByteArray head = readHead(path, kZeroProbeBytes, &ok);
    return ok && isTextBytes(head);
}

EncodingDetection DetectEncoding(const QString& path) {
    EncodingDetection result;
    QFile f;
    if (!openForDetection(path, f, &result)) return result;

    auto fail = [&] {
        result.name = EncodingName::NotFound;
        result.readError = true;
        result.errorText = f.errorString();
        return result;
    };

    // One pass over the file in blocks: the pair count, the strict UTF-8 check and the zero-byte
    // test all look at the same bytes. A block is a multiple of the 128-byte pair window; the
    // four bytes in front of it take the cut-off end of a UTF-8 sequence from the block before.
    constexpr qint64 kMaxBlock = qint64(1) << 20;
    static_assert(kMaxBlock % kPairWindow == 0 && 1024 % kPairWindow == 0 && 1024 >= kZeroProbeBytes);
    constexpr qint64 kCarryRoom = 4;
    // Small files get a buffer of about their own size (whole windows, and at least the bytes of
    // the zero test), so a list of many small files does not pay for a large buffer each time.
    const qint64 blockLen = qBound<qint64>(1024, (f.size() + 127) / 128 * 128, kMaxBlock);
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kCarryRoom + blockLen]);
    unsigned char* const block = buffer.get() + kCarryRoom;

    qint64 got = readFull(f, block, blockLen);
    if (got < 0) return fail();

    const QByteArrayView first(reinterpret_cast<const char*>(block), got);
    result.name = bomEncodingName(first);
    if (result.name != EncodingName::AnsiOrUtf8N) return result;
    const bool text = isTextBytes(first);

    Utf8PairCount pairs;
    bool valid = true;
    std::size_t carry = 0;
    qint64 total = 0;
    for (;;) {
        countUtf8Pairs(block, static_cast<std::size_t>(got), &pairs);
        if (valid) {
            unsigned char* start = block - carry;
            const std::size_t len = carry + static_cast<std::size_t>(got);
            std::size_t complete = 0;
            valid = validateUtf8Prefix(start, len, &complete);
            carry = valid ? len - complete : 0;
            if (carry > 0) std::memmove(block - carry, start + complete, carry);
        }
        total += got;
        if (got < blockLen) break;
        got = readFull(f, block, blockLen);
        if (got < 0) return fail();
        if (got == 0) break;
    }
    if (carry > 0) valid = false; // the file ends inside a sequence

    if (!pairs.mayBeUtf8())
        result.name = EncodingName::AnsiOrUtf8N;
    else
        result.name = (valid && total > 0) ? EncodingName::Utf8NOrAnsi : EncodingName::Ansi;
    if ((result.name == EncodingName::AnsiOrUtf8N || result.name == EncodingName::Ansi) && !text)
        result.name = EncodingName::Binary;
    return result;
}

QString DetectEncodingName(const QString& path) {
    return DetectEncoding(path).name;
}

QString runTagOf(const QString& encodingName) {
    if (encodingName == EncodingName::Utf8NOrAnsi) return EncodingTag::Utf8N;
    if (encodingName == EncodingName::AnsiOrUtf8N) return EncodingTag::Ansi;
    return encodingName;
}

QString WithEncodingPrefix(const QString& path, bool displayEncoding) {
    if (!displayEncoding) return path;
    return DetectEncodingName(path) + QLatin1Char('\t') + path;
}

QString StripEncodingPrefix(const QString& entry, bool displayEncoding) {
    if (!displayEncoding) return entry;
    const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
    return tab < 0 ? entry : entry.mid(tab + 1);
}

QStringList switchEncodingDisplay(const QStringList& entries, bool turnOn) {
    QStringList out;
    out.reserve(entries.size());
    for (const QString& entry : entries)
        out << (turnOn ? WithEncodingPrefix(entry, true) : StripEncodingPrefix(entry, true));
    return out;
}

QStringList refreshEncodingPrefixes(const QStringList& entries) {
    return switchEncodingDisplay(switchEncodingDisplay(entries, false), true);
}

} // namespace quorvex::encoding
