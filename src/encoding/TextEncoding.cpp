/*
 * Implements the six file encodings behind TextEncoding, each reached through a function-local
 * static instance returned by the accessors or by forKind. ANSI text goes through two lookup
 * tables per code page name. The tables are built from the system codec on first use and cached
 * under a mutex, so each caller holds a shared_ptr to an immutable table set. Code pages that do
 * not map one byte to one character skip the tables and use the system decoder and encoder
 * directly. UTF-8 decoding validates the whole input with the Utf8Scan routines before an
 * unchecked conversion, UTF-16 is a plain byte swap, and UTF-7 pairs the system decoder with
 * encodeUtf7.
 */
#include "encoding/TextEncoding.h"

#include "encoding/Utf8Scan.h"
#include "platform/AnsiCodePage.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <array>
#include <memory>
#include <vector>

namespace quorvex::encoding {

// ---------------------------------------------------------------------------------------------
// ANSI

namespace {

// A single-byte code page as two tables, built once per code page from the system's codec.
// Tables keep the ANSI path fast and give Windows' "?" for characters the code page lacks.
struct AnsiCodec {
    // The code page name the tables were built from; when singleByte is false it is the only field
    // the decode and encode paths use, to open the system codec.
    QByteArray name;
    // True only when the 256 bytes decode to 256 characters together and to exactly one character
    // each on their own; when false, fromUnicode stays empty and toUnicode is only partly filled.
    bool singleByte = false;
    std::array<char16_t, 256> toUnicode{};
    // Indexed by a UTF-16 code unit, so a lookup of any char16_t stays in range.
    std::vector<std::int16_t> fromUnicode; // 65536 entries, -1 = not in the code page
};

std::shared_ptr<const AnsiCodec> buildAnsiCodec(const QByteArray& name) {
    auto codec = std::make_shared<AnsiCodec>();
    codec->name = name;
    // Every byte value 0..255 in order, for the whole-run test below.
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    QStringDecoder whole(name.constData(), QStringDecoder::Flag::Stateless);
    bool single = whole.isValid() && QString(whole.decode(all)).size() == 256;
    for (int b = 0; single && b < 256; ++b) {
        // A fresh decoder per byte, so hasError describes this byte alone and no error state leaks
        // from the byte before.
        QStringDecoder one(name.constData(), QStringDecoder::Flag::Stateless);
        const QString s = one.decode(QByteArrayView(all.constData() + b, 1));
        if (s.size() != 1) {
            single = false;
            break;
        }
        char16_t u = s.at(0).unicode();
        // A byte the code page leaves undefined keeps its value as a C1 control, as Windows
        // does, so such bytes survive reading and writing back.
        if (one.hasError() || u == 0xFFFD) u = static_cast<char16_t>(b);
        codec->toUnicode[b] = u;
    }
    codec->singleByte = single;
    if (single) {
        // Every code unit starts as -1 (not in the code page); only values some byte decodes to
        // get a byte.
        codec->fromUnicode.assign(65536, -1);
        for (int b = 0; b < 256; ++b) {
            auto& slot = codec->fromUnicode[codec->toUnicode[b]];
            // When two bytes decode to the same character, the lower byte wins: if 0x20 and 0xA0
            // both gave U+0020, encoding U+0020 writes 0x20.
            if (slot < 0) slot = static_cast<std::int16_t>(b);
        }
    }
    return codec;
}

// The code page name is fetched on every call, so a different name returns a different cached
// table set. The table is built while the lock is held, so callers racing on first use build it
// only once.
std::shared_ptr<const AnsiCodec> currentAnsiCodec() {
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const AnsiCodec>> cache;
    const QByteArray name = platform::ansiCodePageName();
    QMutexLocker lock(&mutex);
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.insert(name, buildAnsiCodec(name));
    return it.value();
}

} // namespace

// Never returns nullopt; bytes the code page leaves undefined come out as the C1 controls set up
// in buildAnsiCodec.
std::optional<QString> AnsiEncoding::decode(QByteArrayView bytes) const {
    const auto codec = currentAnsiCodec();
    if (!codec->singleByte) {
        QStringDecoder d(codec->name.constData(), QStringDecoder::Flag::Stateless);
        return QString(d.decode(bytes));
    }
    // One UTF-16 unit per byte, filled straight from the table.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = codec->toUnicode[src[i]];
    return out;
}

QByteArray AnsiEncoding::encode(QStringView text) const {
    const auto codec = currentAnsiCodec();
    if (!codec->singleByte) {
        QStringEncoder e(codec->name.constData(), QStringEncoder::Flag::Stateless);
        return e.encode(text);
    }
    // One byte per character at most, written straight into the buffer.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    const char16_t* src = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        // A well-formed surrogate pair is skipped as a pair; a lone surrogate falls through to the
        // table, which has no byte for it, so it becomes "?".
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            *dst++ = '?'; // one character, one replacement
            ++i;
            continue;
        }
        const std::int16_t b = codec->fromUnicode[c];
        *dst++ = b < 0 ? '?' : static_cast<char>(b);
    }
    // Output can be shorter than the input because a pair gives one byte: "a" plus one pair is 3
    // units in and 2 bytes out.
    out.truncate(dst - out.constData());
    return out;
}

bool AnsiEncoding::isSingleByte() const {
    return currentAnsiCodec()->singleByte;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

QByteArray Utf8Encoding::GetPreamble() const {
    return QByteArray("\xEF\xBB\xBF", 3);
}

std::optional<QString> Utf8Encoding::decode(QByteArrayView bytes) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // decodeValidUtf8 does no checks of its own, so the whole input must pass here first,
    // including a sequence cut off at the end.
    if (!isValidUtf8(p, static_cast<std::size_t>(bytes.size()))) return std::nullopt;
    // Checked above, so the conversion can go without checks. (QString::fromUtf8 would also drop
    // a leading byte-order mark; here it is text like any other.)
    QString text(bytes.size(), Qt::Uninitialized);
    // The buffer of bytes.size() units is enough because no UTF-8 byte yields more than one UTF-16
    // unit (a 4-byte sequence gives 2); it is shrunk to the count actually written.
    text.resize(static_cast<qsizetype>(decodeValidUtf8(p, static_cast<std::size_t>(bytes.size()),
                                                       reinterpret_cast<char16_t*>(text.data()))));
    return text;
}

QByteArray Utf8Encoding::encode(QStringView text) const {
    return text.toUtf8();
}

const TUTF8NoBOMEncoding& TUTF8NoBOMEncoding::instance() {
    static const TUTF8NoBOMEncoding shared;
    return shared;
}

// ---------------------------------------------------------------------------------------------
// UTF-7

std::optional<QString> Utf7Encoding::decode(QByteArrayView bytes) const {
    // Returns whatever the decoder yields; this encoding never reports failure with nullopt.
    QStringDecoder d("UTF-7", QStringDecoder::Flag::Stateless);
    return QString(d.decode(bytes));
}

QByteArray Utf7Encoding::encode(QStringView text) const {
    return encodeUtf7(text);
}

QByteArray encodeUtf7(QStringView text) {
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto direct = [](char16_t c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
        switch (c) {
        case '\'':
        case '(':
        case ')':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case '?':
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            return true;
        default:
            return false;
        }
    };

    QByteArray out;
    // A size guess only; shifted runs can grow past it.
    out.reserve(text.size() + text.size() / 2);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (direct(c)) {
            out.append(static_cast<char>(c));
            ++i;
        } else if (c == '+') {
            out.append("+-");
            ++i;
        } else {
            // A shifted run: every following character that cannot stand for itself.
            out.append('+');
            // bits holds at most 5 leftover bits plus one 16-bit unit, so it never exceeds 21
            // bits. Worked example: U+00E9 gives the groups 000000, 001110 and 1001 padded to
            // 100100, so the output is "+AOk-".
            std::uint32_t bits = 0;
            int nbits = 0;
            // A "+" ends the run too, so it is written as "+-" on the next turn and never inside
            // the Base64 characters.
            while (i < n && !direct(text[i].unicode()) && text[i].unicode() != '+') {
                bits = (bits << 16) | text[i].unicode();
                nbits += 16;
                while (nbits >= 6) {
                    nbits -= 6;
                    out.append(kBase64[(bits >> nbits) & 0x3F]);
                }
                // Keeps only the bits not yet written, ready for the next unit.
                bits &= (1u << nbits) - 1;
                ++i;
            }
            if (nbits > 0) out.append(kBase64[(bits << (6 - nbits)) & 0x3F]);
            out.append('-');
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// UTF-16

QByteArray Utf16Encoding::GetPreamble() const {
    return bigEndian() ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
}

std::optional<QString> Utf16Encoding::decode(QByteArrayView bytes) const {
    const qsizetype units = bytes.size() / 2;
    const bool odd = bytes.size() % 2 != 0;
    // One extra slot when the length is odd, for the replacement character.
    QString out(units + (odd ? 1 : 0), Qt::Uninitialized);
    if (units == 0) {
        // nothing to swap (and an empty array may have no data pointer at all)
    } else if (bigEndian())
        qFromBigEndian<char16_t>(bytes.data(), units, out.data());
    else
        qFromLittleEndian<char16_t>(bytes.data(), units, out.data());
    if (odd) out[units] = QChar(QChar::ReplacementCharacter); // a lone last byte, as the system codec does
    return out;
}

QByteArray Utf16Encoding::encode(QStringView text) const {
    // Two bytes per code unit and no byte-order mark; GetPreamble supplies that separately.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    if (text.isEmpty()) {
        // nothing to swap (and an empty view may have no data pointer at all)
    } else if (bigEndian())
        qToBigEndian<char16_t>(text.data(), text.size(), out.data());
    else
        qToLittleEndian<char16_t>(text.data(), text.size(), out.data());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Shared instances

const TextEncoding& TextEncoding::ansi() {
    static const AnsiEncoding shared;
    return shared;
}
const TextEncoding& TextEncoding::utf8() {
    static const Utf8Encoding shared;
    return shared;
}
const TextEncoding& TextEncoding::utf8NoBom() {
    return TUTF8NoBOMEncoding::instance();
}
const TextEncoding& TextEncoding::utf7() {
    static const Utf7Encoding shared;
    return shared;
}
const TextEncoding& TextEncoding::utf16LE() {
    static const Utf16Encoding shared(false);
    return shared;
}
const TextEncoding& TextEncoding::utf16BE() {
    static const Utf16Encoding shared(true);
    return shared;
}

const TextEncoding& TextEncoding::forKind(EncodingKind kind) {
    switch (kind) {
    case EncodingKind::Ansi:
        return ansi();
    case EncodingKind::Utf8:
        return utf8();
    case EncodingKind::Utf8NoBom:
        return utf8NoBom();
    case EncodingKind::Utf7:
        return utf7();
    case EncodingKind::Utf16LE:
        return utf16LE();
    case EncodingKind::Utf16BE:
        return utf16BE();
    }
    // Reached only by a value outside the six listed kinds, which then gets the ANSI encoding.
    return ansi();
}

} // namespace quorvex::encoding
