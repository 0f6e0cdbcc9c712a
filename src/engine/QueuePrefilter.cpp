/*
 * For a queue run, works out which plain rows cannot hit the current file, so their search can be
 * skipped. build() turns each row's find text into a needle of one MultiNeedle; needle i belongs
 * to row i. provesNoHit() runs analyse() only when the cached pass is missing or stale, and then
 * answers every row from the same per-row found flags. analyse() picks the scan that fits the
 * reading encoding, so the bytes are not decoded when the automaton can read them directly.
 */
#include "engine/QueuePrefilter.h"

#include "encoding/EncodingChoices.h"
#include "encoding/TextEncoding.h"
#include "engine/ContentReplacer.h"
#include "engine/RunContext.h"

namespace quorvex::engine {

using encoding::EncodingKind;
using encoding::TextEncoding;

void QueuePrefilter::build(const QList<QueueItem>& rows) {
    m_rows = rows;
    // Special rows keep an empty needle, which MultiNeedle leaves uncovered, so decides() turns
    // them down and they are searched as usual.
    std::vector<QString> needles(static_cast<std::size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].special.kind == 0)
            needles[static_cast<std::size_t>(i)] = rows[i].find;
    m_needles = std::make_unique<MultiNeedle>(needles, m_ignoreCase);
    // The old found flags belong to the old automaton, so the next provesNoHit() has to scan
    // again.
    m_analysed = false;
}

bool QueuePrefilter::decides(int row, const QueueItem& item) const {
    // The row must still equal the one the automaton was built from; a row edited since build()
    // would be answered with a needle for text it no longer holds.
    return m_needles && row >= 0 && row < m_rows.size() && item.special.kind == 0 &&
           m_needles->covers(static_cast<std::size_t>(row)) && sameRow(m_rows[row], item);
}

bool QueuePrefilter::provesNoHit(int row, const FileBytes& file, const encoding::ReadEncoding& read,
                                 bool* undecodableRest) {
    // The cache key is the file's generation, the encoding object's address and the preamble size;
    // if any of them differs, the content is scanned again.
    if (!m_analysed || file.generation != m_generation || read.encoding != m_encoding ||
        read.preambleSize != m_preamble)
        analyse(file, read);
    // decides() must have accepted the row first, which keeps row inside m_found; *undecodableRest
    // is written only when the answer is true.
    if (m_found[static_cast<std::size_t>(row)])
        return false;
    *undecodableRest = m_undecodableRest;
    return true;
}

void QueuePrefilter::analyse(const FileBytes& file, const encoding::ReadEncoding& read) {
    m_analysed = true;
    m_generation = file.generation;
    m_encoding = read.encoding;
    m_preamble = read.preambleSize;

    // The same part of the content, in the same reading, as ContentReplacer searches.
    const TextEncoding& encoding = *read.encoding;
    const QByteArrayView all(file.bytes);
    // The preamble is clamped to the content, so a 2-byte file read with a 3-byte preamble gives
    // an empty body instead of slicing past the end.
    const QByteArrayView body = all.sliced(std::min<qsizetype>(read.preambleSize, all.size()));
    const qsizetype usable = decodablePrefix(body, encoding);
    const QByteArrayView head = body.first(usable);
    // Only the decodable head is scanned; a shorter head means that unreadable bytes follow it.
    m_undecodableRest = usable < body.size();

    switch (encoding.kind()) {
    case EncodingKind::Utf8:
    case EncodingKind::Utf8NoBom:
        m_needles->findInUtf8(head, m_found);
        return;
    case EncodingKind::Utf16LE:
    case EncodingKind::Utf16BE:
        m_needles->findInUtf16(head, encoding.kind() == EncodingKind::Utf16BE, m_found);
        return;
    case EncodingKind::Ansi:
        // The 256-unit table is built by decoding every byte value once. It is used only when the
        // decode gives exactly one unit per byte; otherwise this falls through to the general
        // path.
        if (encoding.isSingleByte()) {
            QByteArray all256(256, '\0');
            for (int b = 0; b < 256; ++b)
                all256[b] = static_cast<char>(b);
            const QString chars = encoding.decode(all256).value_or(QString());
            if (chars.size() == 256) {
                std::array<char16_t, 256> units{};
                for (int b = 0; b < 256; ++b)
                    units[static_cast<std::size_t>(b)] = chars.at(b).unicode();
                m_needles->findInSingleByte(head, units, m_found);
                return;
            }
        }
        break;
    default:
        break;
    }
    // Other encodings, and code pages that fail the table test, are decoded whole and scanned as
    // UTF-16 units.
    m_needles->findIn(encoding.decode(head).value_or(QString()), m_found);
}

} // namespace quorvex::engine
