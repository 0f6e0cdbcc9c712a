/*
 * Finds case-insensitive hits directly in encoded bytes. The constructor upper-cases the needle
 * through the shared upper-case table. For UTF-8 or a single-byte ANSI code page it collects up to
 * four bytes that can begin a match; otherwise it leaves usable() false. findAll scans for those
 * bytes, sixteen at a time with SSE2 where available, and confirms each candidate with matchUtf8
 * or matchSingleByte, which compare upper-case units one by one. Hits are non-overlapping byte
 * ranges, and the scan resumes after each hit's end.
 */
#include "engine/FoldedByteSearch.h"

#include "encoding/TextEncoding.h"
#include "engine/TextMatcher.h"

#include <QChar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex::engine {

using encoding::EncodingKind;

namespace {

// Gives the first byte of the UTF-8 form of a BMP unit: 0x00-0x7F stay as they are, units below
// 0x800 give 0xC0-0xDF, and the rest give 0xE0-0xEF. For example, 0xE9 gives 0xC0|3 = 0xC3. None
// of these is a continuation byte (0x80-0xBF), so in valid UTF-8 a candidate found by one always
// starts a character.
unsigned char utf8LeadByte(char16_t c) {
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c < 0x800)
        return static_cast<unsigned char>(0xC0 | (c >> 6));
    return static_cast<unsigned char>(0xE0 | (c >> 12));
}

// One character of valid UTF-8 at p as one or two UTF-16 units; returns its byte length.
int decodeOne(const unsigned char* p, char16_t* units, int* count) {
    const unsigned char b = p[0];
    if (b < 0x80) {
        units[0] = b;
        *count = 1;
        return 1;
    }
    if (b < 0xE0) {
        units[0] = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
        *count = 1;
        return 2;
    }
    if (b < 0xF0) {
        units[0] = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        *count = 1;
        return 3;
    }
    // A four-byte character lies outside the BMP, so it is returned as a surrogate pair with count
    // 2.
    const char32_t cp = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                        char32_t(p[3] & 0x3F);
    units[0] = QChar::highSurrogate(cp);
    units[1] = QChar::lowSurrogate(cp);
    *count = 2;
    return 4;
}

} // namespace

FoldedByteSearch::FoldedByteSearch(QStringView needle, const encoding::TextEncoding& encoding)
    : m_upper(upperCaseTable()) {
    // An empty needle, broken UTF-16 or a needle that starts with a surrogate leaves m_usable
    // false, because the first unit must have a lead byte that can be searched for.
    if (needle.isEmpty() || !needle.isValidUtf16() || QChar::isSurrogate(needle.front().unicode()))
        return;
    m_upperNeedle.reserve(static_cast<size_t>(needle.size()));
    for (QChar c : needle)
        m_upperNeedle.push_back(m_upper[c.unicode()]);
    const char16_t first = m_upperNeedle.front();

    if (encoding.kind() == EncodingKind::Utf8 || encoding.kind() == EncodingKind::Utf8NoBom) {
        m_utf8 = true;
        // The lead bytes of every unit whose upper-case form is that of the needle's first unit.
        for (unsigned c = 0; c < 65536; ++c) {
            // All 65536 units are tried, since several can share the needle's first upper-case
            // form. Surrogates are skipped because they never appear alone in UTF-8. The needle's
            // own first unit always qualifies, so at least one lead is stored.
            if (m_upper[c] != first || QChar::isSurrogate(static_cast<char16_t>(c)))
                continue;
            const unsigned char lead = utf8LeadByte(static_cast<char16_t>(c));
            bool known = false;
            for (int k = 0; k < m_leadCount; ++k)
                known = known || m_leads[k] == lead;
            if (known)
                continue;
            if (m_leadCount == 4)
                return; // too many forms: leave it to the decoded text
            m_leads[m_leadCount++] = lead;
        }
        m_usable = true;
        return;
    }
    // Only a single-byte ANSI code page is handled here; any other encoding leaves m_usable false.
    if (encoding.kind() == EncodingKind::Ansi && encoding.isSingleByte()) {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QString chars = encoding.decode(all).value_or(QString());
        // Decoding all 256 bytes must give exactly one unit per byte, so that unit b of the result
        // belongs to byte b.
        if (chars.size() != 256)
            return;
        int leads = 0;
        for (int b = 0; b < 256; ++b) {
            m_byteUpper[b] = m_upper[chars.at(b).unicode()];
            // leads counts every byte whose upper form matches, but only the first four are
            // stored. For example, six matching bytes make leads 6, and the code below then
            // switches to the table scan.
            if (m_byteUpper[b] == first && leads++ < 4)
                m_leads[m_leadCount++] = static_cast<unsigned char>(b);
        }
        if (leads > 4)
            m_leadCount = 0; // scan byte by byte through the table
        m_usable = true;
    }
}

// Decodes from p one character at a time and returns the byte length of the hit, or -1. A hit must
// end on a character boundary: if the needle ends on a high surrogate, the low surrogate of the
// same character fails the j >= n test.
qsizetype FoldedByteSearch::matchUtf8(const unsigned char* p, const unsigned char* end) const {
    const unsigned char* q = p;
    size_t j = 0;
    const size_t n = m_upperNeedle.size();
    while (j < n) {
        if (q >= end)
            return -1;
        char16_t units[2];
        int count = 0;
        const int length = decodeOne(q, units, &count);
        if (q + length > end)
            return -1;
        for (int u = 0; u < count; ++u) {
            if (j >= n || m_upper[units[u]] != m_upperNeedle[j])
                return -1;
            ++j;
        }
        q += length;
    }
    return q - p;
}

// Each byte stands for exactly one unit, so the byte length of a hit equals the needle's length.
qsizetype FoldedByteSearch::matchSingleByte(const unsigned char* p, const unsigned char* end) const {
    const size_t n = m_upperNeedle.size();
    if (static_cast<size_t>(end - p) < n)
        return -1;
    for (size_t j = 0; j < n; ++j)
        if (m_byteUpper[p[j]] != m_upperNeedle[j])
            return -1;
    return static_cast<qsizetype>(n);
}

qsizetype FoldedByteSearch::findAll(QByteArrayView bytes, std::vector<qsizetype>& starts,
                                    std::vector<qsizetype>& ends) const {
    // Any earlier contents of starts and ends are discarded.
    starts.clear();
    ends.clear();
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = base + bytes.size();
    auto tryAt = [&](const unsigned char* p) -> qsizetype {
        return m_utf8 ? matchUtf8(p, end) : matchSingleByte(p, end);
    };
#if defined(__SSE2__)
    __m128i wanted[4];
    for (int k = 0; k < m_leadCount; ++k)
        wanted[k] = _mm_set1_epi8(static_cast<char>(m_leads[k]));
#endif
    const unsigned char* p = base;
    while (p < end) {
        // The next candidate start.
        const unsigned char* candidate = nullptr;
#if defined(__SSE2__)
        // Compares sixteen bytes against every lead at once; the lowest set bit of the mask marks
        // the first candidate (mask 0x0024 gives offset 2). When fewer than sixteen bytes remain,
        // the byte loop below takes over.
        if (m_leadCount > 0) {
            while (!candidate && end - p >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                __m128i eq = _mm_cmpeq_epi8(block, wanted[0]);
                for (int k = 1; k < m_leadCount; ++k)
                    eq = _mm_or_si128(eq, _mm_cmpeq_epi8(block, wanted[k]));
                const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq));
                if (mask != 0)
                    candidate = p + __builtin_ctz(mask);
                else
                    p += 16;
            }
        }
#endif
        if (!candidate) {
            for (; p < end; ++p) {
                bool lead;
                if (m_utf8 || m_leadCount > 0) {
                    lead = false;
                    for (int k = 0; k < m_leadCount; ++k)
                        lead = lead || *p == m_leads[k];
                } else {
                    // This branch serves a single-byte page with more than four leads (m_leadCount
                    // 0). Each byte is folded through m_byteUpper and compared with the needle's
                    // first unit.
                    lead = m_byteUpper[*p] == m_upperNeedle.front();
                }
                if (lead) {
                    candidate = p;
                    break;
                }
            }
            if (!candidate)
                break;
        }
        const qsizetype length = tryAt(candidate);
        // After a hit the scan resumes at its end, so hits never overlap; after a failed candidate
        // it moves on by a single byte.
        if (length > 0) {
            starts.push_back(candidate - base);
            ends.push_back(candidate - base + length);
            p = candidate + length;
        } else {
            p = candidate + 1;
        }
    }
    return static_cast<qsizetype>(starts.size());
}

} // namespace quorvex::engine
