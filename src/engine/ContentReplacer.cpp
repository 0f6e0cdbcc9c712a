/*
 * Counts and replaces one find/replace pair in a file's raw bytes, choosing for each encoding the
 * cheapest search that gives the same hits as a text search. run skips the byte-order mark and
 * keeps only the decodable prefix. It then searches the bytes directly for case-sensitive UTF-8 or
 * single-byte code pages. For ignore-case it uses a folded byte search where one is usable, and
 * otherwise it decodes to a QString for the TextMatcher. The needle's encoded forms and folded
 * searches are cached in arrays indexed by encoding kind and filled on first use. The hit vectors
 * are members that each run call overwrites.
 */
#include "engine/ContentReplacer.h"

#include "encoding/Utf8Scan.h"

namespace quorvex::engine {

using encoding::EncodingKind;
using encoding::TextEncoding;

ContentReplacer::ContentReplacer(const QString& from, const QString& to, ReplaceFlags flags)
    : m_from(from), m_to(to), m_flags(flags), m_matcher(from, (flags & rfIgnoreCase) != 0),
      m_fromWellFormed(QStringView(from).isValidUtf16()) {}

bool ContentReplacer::byteSearchFits(const TextEncoding& encoding) const {
    // Ignore-case never uses the plain byte search, since case folding needs knowledge of
    // characters, not bytes.
    if (m_flags & rfIgnoreCase)
        return false;
    switch (encoding.kind()) {
    case EncodingKind::Utf8:
    case EncodingKind::Utf8NoBom:
        // Valid UTF-8 synchronises itself: the bytes of a well-formed needle can only match
        // where its characters do.
        return m_fromWellFormed;
    case EncodingKind::Ansi:
        // In a multi-byte code page a needle's bytes could match across two characters, so only
        // single-byte pages qualify.
        return encoding.isSingleByte();
    default:
        return false;
    }
}

const ContentReplacer::Encoded& ContentReplacer::encoded(const TextEncoding& encoding) {
    // Slots are indexed by the encoding kind's value, and at() throws for a value outside the six
    // slots.
    Encoded& slot = m_encoded.at(static_cast<size_t>(encoding.kind()));
    if (!slot.done) {
        slot.from = encoding.encode(m_from);
        slot.to = encoding.encode(m_to);
        // If the round trip does not give back the find text, the encoding lacks one of its
        // characters. decode yields an optional, which is compared with the QString.
        slot.fromFits = encoding.decode(slot.from) == m_from;
        slot.done = true;
    }
    return slot;
}

const FoldedByteSearch& ContentReplacer::folded(const TextEncoding& encoding) {
    auto& slot = m_folded.at(static_cast<size_t>(encoding.kind()));
    if (!slot)
        slot = std::make_unique<FoldedByteSearch>(m_from, encoding);
    return *slot;
}

qsizetype decodablePrefix(QByteArrayView body, const TextEncoding& encoding) {
    switch (encoding.kind()) {
    case EncodingKind::Utf8:
    case EncodingKind::Utf8NoBom: {
        std::size_t complete = 0;
        encoding::validateUtf8Prefix(reinterpret_cast<const unsigned char*>(body.data()),
                                     static_cast<std::size_t>(body.size()), &complete);
        return static_cast<qsizetype>(complete);
    }
    case EncodingKind::Utf16LE:
    case EncodingKind::Utf16BE:
        // A lone last byte of UTF-16 cannot form a unit, so the size is rounded down to even: 7
        // bytes give 6.
        return body.size() & ~qsizetype(1);
    default:
        // Other encodings read every byte, so the whole body counts.
        return body.size();
    }
}

namespace {

QString decodeText(QByteArrayView bytes, const TextEncoding& encoding) {
    if (encoding.kind() == EncodingKind::Utf8 || encoding.kind() == EncodingKind::Utf8NoBom) {
        // Already validated by decodablePrefix.
        QString text(bytes.size(), Qt::Uninitialized);
        // The buffer allows one UTF-16 unit per byte, the most valid UTF-8 can need, and is then
        // shrunk to the count returned. For example, "€" is 3 bytes but 1 unit.
        text.resize(static_cast<qsizetype>(
            encoding::decodeValidUtf8(reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<std::size_t>(bytes.size()), reinterpret_cast<char16_t*>(text.data()))));
        return text;
    }
    // A failed decode gives an empty text and so no hits.
    return encoding.decode(bytes).value_or(QString());
}

} // namespace

ContentReplaceResult ContentReplacer::run(QByteArrayView file, const encoding::ReadEncoding& read, bool produceOutput) {
    ContentReplaceResult result;
    const TextEncoding& encoding = *read.encoding;
    // min keeps the slice inside a file shorter than the preamble size reported for it.
    const qsizetype preamble = std::min<qsizetype>(read.preambleSize, file.size());
    const QByteArrayView body = file.sliced(preamble);
    const qsizetype usable = decodablePrefix(body, encoding);
    const QByteArrayView head = body.first(usable);
    const QByteArrayView rest = body.sliced(usable);
    const bool replaceAll = (m_flags & rfReplaceAll) != 0;

    QByteArray headBytes; // the replaced head, when anything is to be written
    if (byteSearchFits(encoding)) {
        const QByteArray& needle = encoded(encoding).from;
        // A needle the code page cannot hold cannot be in text read through it.
        result.hits = encoded(encoding).fromFits ? findAllBytes(head, needle, m_hits) : 0;
        if (result.hits > 0 && produceOutput) {
            const QByteArray& replacement = encoded(encoding).to;
            // With only-first, 1 is passed as the number to replace, while hits still counts every
            // occurrence.
            headBytes = replaceHits(head, m_hits, replaceAll ? result.hits : 1, needle.size(), replacement);
        }
    } else if ((m_flags & rfIgnoreCase) && folded(encoding).usable()) {
        result.hits = folded(encoding).findAll(head, m_hits, m_ends);
        if (result.hits > 0 && produceOutput) {
            const QByteArray& replacement = encoded(encoding).to;
            headBytes = replaceRanges(head, m_hits, m_ends, replaceAll ? result.hits : 1, replacement);
        }
    } else {
        // Hits here are UTF-16 positions, and the replaced text is encoded back as a whole.
        const QString text = decodeText(head, encoding);
        result.hits = m_matcher.findAll(text, m_hits);
        if (result.hits > 0 && produceOutput)
            headBytes = encoding.encode(
                replaceHits(text, m_hits, replaceAll ? result.hits : 1, m_matcher.needleLength(), m_to));
    }

    if (!rest.isEmpty()) {
        // Bytes the encoding cannot read. Only when the first occurrence alone is replaced and it
        // came before them are they carried over unchanged; otherwise the file is left alone.
        if (result.hits == 0 || replaceAll) {
            // The result is reset so that no hits are reported for a file that must not change.
            result = ContentReplaceResult{};
            result.decodeError = true;
            return result;
        }
    }
    if (result.hits > 0 && produceOutput) {
        result.rewrite = true;
        if (preamble == 0 && rest.isEmpty()) {
            // With no mark and no tail, headBytes is the entire file.
            result.newBytes = std::move(headBytes); // the common case: no copy
        } else {
            result.newBytes.reserve(preamble + headBytes.size() + rest.size());
            result.newBytes.append(file.first(preamble));
            result.newBytes.append(headBytes);
            result.newBytes.append(rest);
        }
    }
    return result;
}

} // namespace quorvex::engine
