/*
 * Finds a UTF-16 needle in text, either exactly or by comparing upper-case forms from a table
 * built once, and builds new content from the hit positions. When case is ignored, the constructor
 * upper-cases the needle and collects up to four code units that can start a hit. findNext scans
 * eight units at a time with SSE2 for those candidates and finishes with a plain loop. findAll
 * steps past each hit, so hits never overlap. replaceHits and replaceRanges splice one replacement
 * into the given ranges, for text and for bytes.
 */
#include "engine/TextMatcher.h"

#include "core/ByteFind.h"

#include <QChar>

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex::engine {

// The table is built on the first call and kept for the program's life, and function-local static
// initialisation runs once even across threads. Each code unit maps to exactly one unit, so
// comparing by upper case stays unit for unit and a hit is always as long as the needle.
const char16_t* upperCaseTable() {
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(65536);
        for (unsigned c = 0; c < 65536; ++c)
            t[c] = static_cast<char16_t>(QChar::toUpper(static_cast<char16_t>(c)));
        return t;
    }();
    return table.get();
}

TextMatcher::TextMatcher(QStringView needle, bool ignoreCase)
    : m_needle(reinterpret_cast<const char16_t*>(needle.utf16()), static_cast<size_t>(needle.size())),
      m_ignoreCase(ignoreCase), m_upper(upperCaseTable()) {
    // An empty needle leaves the candidate count at 0, and findNext returns -1 for any text.
    if (m_needle.empty())
        return;
    if (!m_ignoreCase) {
        m_firstCandidates[0] = m_needle[0];
        m_candidateCount = 1;
        return;
    }
    for (char16_t& c : m_needle)
        c = m_upper[c];
    // Every code unit whose upper-case form is that of the first needle unit can start a hit;
    // usually two or three of them (a, A; i, I, dotless i).
    const char16_t first = m_needle[0];
    for (unsigned c = 0; c < 65536; ++c) {
        if (m_upper[c] != first)
            continue;
        // A fifth candidate sets the count to 0, which turns off the SSE2 pre-scan; the plain loop
        // below then finds every hit on its own.
        if (m_candidateCount == 4) {
            m_candidateCount = 0;
            break;
        }
        m_firstCandidates[m_candidateCount++] = static_cast<char16_t>(c);
    }
}

bool TextMatcher::matchesAt(const char16_t* at) const {
    const size_t n = m_needle.size();
    if (!m_ignoreCase)
        return std::memcmp(at, m_needle.data(), n * sizeof(char16_t)) == 0;
    for (size_t j = 0; j < n; ++j)
        if (m_upper[at[j]] != m_needle[j])
            return false;
    return true;
}

qsizetype TextMatcher::findNext(QStringView text, qsizetype from) const {
    const qsizetype n = static_cast<qsizetype>(m_needle.size());
    // For example, text of 5 units with a needle of 3 and from = 3 leaves 2 units, fewer than 3,
    // so the result is -1.
    if (n == 0 || from < 0 || text.size() - from < n)
        return -1;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype last = text.size() - n; // the last possible start
    qsizetype i = from;
#if defined(__SSE2__)
    if (m_candidateCount > 0) {
        __m128i wanted[4];
        for (int k = 0; k < m_candidateCount; ++k)
            wanted[k] = _mm_set1_epi16(static_cast<short>(m_firstCandidates[k]));
        // Every unit of the block is a possible start: i + 7 <= last keeps the load inside the
        // text. For example, with size 20 and n = 4, last is 16 and blocks start while i <= 9.
        while (i + 8 <= last + 1) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            __m128i eq = _mm_cmpeq_epi16(block, wanted[0]);
            for (int k = 1; k < m_candidateCount; ++k)
                eq = _mm_or_si128(eq, _mm_cmpeq_epi16(block, wanted[k]));
            // movemask gives two bits for each 16-bit lane, so the lowest set bit halved is the
            // unit index: mask 0x0030 gives bit 4, which is unit i + 2. Clearing both bits of a
            // lane moves on to the next candidate.
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq));
            while (mask != 0) {
                const int bit = __builtin_ctz(mask);
                const qsizetype at = i + bit / 2;
                if (matchesAt(data + at))
                    return at;
                mask &= ~(3u << bit);
            }
            i += 8;
        }
    }
#endif
    // Units after the last whole block, or all of them without SSE2 or without candidates, are
    // checked one by one.
    if (m_ignoreCase) {
        const char16_t first = m_needle[0];
        for (; i <= last; ++i)
            if (m_upper[data[i]] == first && matchesAt(data + i))
                return i;
    } else {
        const char16_t first = m_needle[0];
        for (; i <= last; ++i)
            if (data[i] == first && matchesAt(data + i))
                return i;
    }
    return -1;
}

qsizetype TextMatcher::findAll(QStringView text, std::vector<qsizetype>& hits) const {
    hits.clear();
    const qsizetype n = static_cast<qsizetype>(m_needle.size());
    // Searching again at at + n keeps hits apart: needle "aa" in "aaaa" gives 0 and 2, not 0, 1
    // and 2.
    for (qsizetype at = findNext(text, 0); at >= 0; at = findNext(text, at + n))
        hits.push_back(at);
    return static_cast<qsizetype>(hits.size());
}

// The byte counterpart of findAll, with findBytes doing each search; an empty needle gives no
// hits.
qsizetype findAllBytes(QByteArrayView haystack, QByteArrayView needle, std::vector<qsizetype>& hits) {
    hits.clear();
    if (needle.isEmpty())
        return 0;
    const char* base = haystack.data();
    const char* p = base;
    const char* end = base + haystack.size();
    const size_t n = static_cast<size_t>(needle.size());
    while (static_cast<size_t>(end - p) >= n) {
        const char* found = findBytes(p, static_cast<size_t>(end - p), needle.data(), n);
        if (!found)
            break;
        hits.push_back(found - base);
        p = found + n;
    }
    return static_cast<qsizetype>(hits.size());
}

namespace {

// `source` with the ranges [start(k), end(k)) for k < count replaced.
template <typename Out, typename In, typename Start, typename End>
Out replaceIn(In source, qsizetype count, Start start, End end, In replacement) {
    Out out;
    out.reserve(source.size() + count * replacement.size());
    qsizetype done = 0;
    // Ranges must come in ascending order and must not overlap, because sliced(done, at - done)
    // needs at >= done. Only the first count ranges are replaced, and the rest of the source is
    // copied unchanged.
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype at = start(k);
        out.append(source.sliced(done, at - done));
        out.append(replacement);
        done = end(k);
    }
    out.append(source.sliced(done));
    return out;
}

} // namespace

// Every hit spans needleLength units, so each end is its start plus that length.
QString replaceHits(QStringView text, const std::vector<qsizetype>& hits, qsizetype count, qsizetype needleLength,
                    QStringView replacement) {
    auto start = [&](qsizetype k) { return hits[static_cast<size_t>(k)]; };
    return replaceIn<QString>(text, count, start, [&](qsizetype k) { return start(k) + needleLength; }, replacement);
}

QByteArray replaceHits(QByteArrayView bytes, const std::vector<qsizetype>& hits, qsizetype count,
                       qsizetype needleLength, QByteArrayView replacement) {
    auto start = [&](qsizetype k) { return hits[static_cast<size_t>(k)]; };
    return replaceIn<QByteArray>(bytes, count, start, [&](qsizetype k) { return start(k) + needleLength; },
                                 replacement);
}

// For hits of differing lengths, such as those from a folded byte search, each end is given
// separately.
QByteArray replaceRanges(QByteArrayView bytes, const std::vector<qsizetype>& starts, const std::vector<qsizetype>& ends,
                         qsizetype count, QByteArrayView replacement) {
    return replaceIn<QByteArray>(
        bytes, count, [&](qsizetype k) { return starts[static_cast<size_t>(k)]; },
        [&](qsizetype k) { return ends[static_cast<size_t>(k)]; }, replacement);
}

} // namespace quorvex::engine
