#include "occurrences/ByteOccurrenceSearch.h"

#include "encoding/TextEncoding.h"
#include "encoding/Utf8Scan.h"
#include "core/ByteFind.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvex::occurrences {

namespace {

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

unsigned char foldByte(unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
}

// The UTF-16 units that [from, to) decodes to: one per character, two for a four-byte one.
qsizetype unitsOf(const unsigned char* p, qsizetype from, qsizetype to, bool utf8) {
    if (!utf8) return to - from;
    qsizetype units = 0;
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i top2 = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i cont = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i four = _mm_set1_epi8(static_cast<char>(0xF0));
    for (; i + 16 <= to; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned contMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(b, top2), cont)));
        const unsigned fourMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, four), b)));
        units += 16 - __builtin_popcount(contMask) + __builtin_popcount(fourMask);
    }
#endif
    for (; i < to; ++i) units += isContinuation(p[i]) ? 0 : (p[i] >= 0xF0 ? 2 : 1);
    return units;
}

// Line and column over bytes, counted in the decoded text's UTF-16 units, exactly as the decoded
// search counts them: CR LF is one break, a lone CR or LF one each.
struct ByteCounters {
    int line = 1;
    int col = 1;
    bool afterCr = false;

    void advance(const unsigned char* p, qsizetype from, qsizetype to, bool utf8) {
        if (from >= to) return;
        qsizetype lastBreak = -1;
        unsigned prevCr = afterCr ? 1 : 0;
        qsizetype i = from;
#if defined(__SSE2__)
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        for (; i + 16 <= to; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const unsigned cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, crs)));
            const unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, lfs)));
            // A LF right after a CR ends no further line.
            line += __builtin_popcount(cr) + __builtin_popcount(lf & ~((cr << 1) | prevCr) & 0xFFFFu);
            prevCr = (cr >> 15) & 1u;
            if (cr | lf) lastBreak = i + 31 - __builtin_clz(cr | lf);
        }
#endif
        for (; i < to; ++i) {
            const unsigned char c = p[i];
            if (c == '\r') {
                ++line;
                lastBreak = i;
            } else if (c == '\n') {
                if (!prevCr) ++line;
                lastBreak = i;
            }
            prevCr = c == '\r';
        }
        col = lastBreak >= 0 ? 1 + int(unitsOf(p, lastBreak + 1, to, utf8)) : col + int(unitsOf(p, from, to, utf8));
        afterCr = p[to - 1] == '\r';
    }
};

} // namespace

ByteOccurrenceSearch::ByteOccurrenceSearch(const OccurrenceMatcher& matcher, bool utf8,
                                           const encoding::TextEncoding* singleByte)
    : m_matcher(matcher), m_utf8(utf8) {
    const QString& needle = matcher.needle();
    const OccurrenceOptions& options = matcher.options();
    if (needle.isEmpty() || !needle.isValidUtf16()) return;
    for (QChar c : options.eol)
        if (c.unicode() >= 0x80) return;
    m_eol = options.eol.toLatin1();
    m_folded = !options.caseSensitive;

    if (utf8) {
        m_needle = needle.toUtf8();
    } else {
        if (!singleByte || !singleByte->isSingleByte()) return;
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
        const QString chars = singleByte->decode(all).value_or(QString());
        if (chars.size() != 256) return;
        // ASCII must stay ASCII and nothing else may become ASCII, or the line breaks and the
        // letter folding would not be the same bytes.
        for (int b = 0; b < 256; ++b) {
            const char16_t c = chars.at(b).unicode();
            if (b < 0x80 ? c != b : c < 0x80) return;
            m_table[b] = c;
        }
        m_needle.reserve(needle.size());
        for (QChar c : needle) {
            int byte = -1;
            for (int b = 0; b < 256; ++b) {
                if (m_table[b] != c.unicode()) continue;
                if (byte >= 0) return; // two bytes give this character: no single byte form
                byte = b;
            }
            if (byte < 0) return; // the code page cannot hold it: no file can contain it either
            m_needle.append(static_cast<char>(byte));
        }
    }
    if (m_folded)
        for (char& b : m_needle) b = static_cast<char>(foldByte(static_cast<unsigned char>(b)));
    m_usable = true;
}

qsizetype ByteOccurrenceSearch::find(const unsigned char* p, qsizetype size, qsizetype from) const {
    const qsizetype n = m_needle.size();
    if (from > size - n) return -1;
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.constData());
    if (!m_folded) {
        const char* base = reinterpret_cast<const char*>(p);
        const char* hit = findBytes(base + from, size_t(size - from), m_needle.constData(), size_t(n));
        return hit ? hit - base : -1;
    }
    const unsigned char first = needle[0];
    const unsigned char other = (first >= 'a' && first <= 'z') ? static_cast<unsigned char>(first - 32) : first;
    const qsizetype last = size - n; // the last start that leaves room for the needle
    auto matchesAt = [&](qsizetype k) {
        for (qsizetype j = 1; j < n; ++j)
            if (foldByte(p[k + j]) != needle[j]) return false;
        return true;
    };
    qsizetype k = from;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(static_cast<char>(first));
    const __m128i b = _mm_set1_epi8(static_cast<char>(other));
    while (k + 16 <= last + 1) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, a), _mm_cmpeq_epi8(block, b))));
        while (mask) {
            const qsizetype at = k + __builtin_ctz(mask);
            if (matchesAt(at)) return at;
            mask &= mask - 1;
        }
        k += 16;
    }
#endif
    for (; k <= last; ++k)
        if ((p[k] == first || p[k] == other) && matchesAt(k)) return k;
    return -1;
}

qsizetype ByteOccurrenceSearch::charEnd(const unsigned char* p, qsizetype size, qsizetype at) const {
    if (m_utf8)
        while (at < size && isContinuation(p[at])) ++at;
    return at;
}

// Where the decoded surroundings of a find at y must begin at the latest so that the context
// cut from them is the one cut from the whole text. Never before `base`, where the context stops.
qsizetype ByteOccurrenceSearch::windowStart(const unsigned char* p, qsizetype base, qsizetype y) const {
    const OccurrenceOptions& o = m_matcher.options();
    const qsizetype before = std::max(0, o.before);
    if (!o.beforeInLines) {
        if (!m_utf8) return std::max(base, y - before);
        // Back over whole characters until `before` units are inside (a four-byte character
        // is two units, so the window may hold one unit more than needed).
        qsizetype k = y;
        for (qsizetype units = 0; units < before && k > base;) {
            --k;
            while (k > base && isContinuation(p[k])) --k;
            units += p[k] >= 0xF0 ? 2 : 1;
        }
        return k;
    }
    if (before == 0) return y;
    // Each line the context reaches back over passes one or two line-break characters, so the
    // 2*before-th such character before the find is far enough back.
    qsizetype wanted = 2 * before;
    for (qsizetype k = y - 1; k >= base; --k) {
        if (std::memchr(m_eol.constData(), p[k], size_t(m_eol.size())) && --wanted == 0) return k;
    }
    return base;
}

// Where the decoded surroundings of a find ending at findEnd may end without changing its context.
qsizetype ByteOccurrenceSearch::windowEnd(const unsigned char* p, qsizetype size, qsizetype findEnd) const {
    const OccurrenceOptions& o = m_matcher.options();
    const qsizetype after = std::max(0, o.after);
    if (!o.afterInLines) {
        if (!m_utf8) return std::min(size, findEnd + after);
        qsizetype k = findEnd;
        for (qsizetype units = 0; units < after && k < size;) {
            units += p[k] >= 0xF0 ? 2 : 1;
            k = charEnd(p, size, k + 1);
        }
        return k;
    }
    qsizetype end = findEnd;
    qsizetype windowEnd = findEnd;
    for (qsizetype i = 0; i < after; ++i) {
        const void* hit = end <= size ? memmem(p + end, size_t(size - end), m_eol.constData(), size_t(m_eol.size())) : nullptr;
        if (!hit) break;
        const qsizetype f = static_cast<const unsigned char*>(hit) - p;
        end = f + 1;
        windowEnd = f + m_eol.size();
    }
    return windowEnd;
}

qsizetype ByteOccurrenceSearch::decode(const unsigned char* p, qsizetype n, char16_t* out) const {
    if (m_utf8) return qsizetype(encoding::decodeValidUtf8(p, size_t(n), out));
    for (qsizetype i = 0; i < n; ++i) out[i] = m_table[p[i]];
    return n;
}

int ByteOccurrenceSearch::search(QByteArrayView bytes, int maxFinds,
                                 const std::function<bool(const TextFind&, QStringView)>& found,
                                 const std::function<bool()>& keepGoing) const {
    if (!m_usable || maxFinds <= 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    const qsizetype needleBytes = m_needle.size();
    ByteCounters running;
    qsizetype base = 0;
    int finds = 0;
    QString window;
    while (finds < maxFinds) {
        if (keepGoing && !keepGoing()) break;
        const qsizetype y = find(p, size, base);
        if (y < 0) break;
        ByteCounters at = running;
        at.advance(p, base, y, m_utf8);
        const qsizetype from = windowStart(p, base, y);
        const qsizetype to = windowEnd(p, size, y + needleBytes);
        window.resize(to - from);
        auto* out = reinterpret_cast<char16_t*>(window.data());
        const qsizetype findAt = decode(p + from, y - from, out);
        window.resize(findAt + decode(p + y, to - y, out + findAt));

        TextFind find;
        find.pos = findAt;
        find.line = at.line;
        find.col = at.col;
        std::tie(find.contextStart, find.contextEnd) = m_matcher.context(window, 0, findAt);
        ++finds;
        at.advance(p, y, y + needleBytes, m_utf8);
        at.afterCr = false;
        running = at;
        base = y + needleBytes;
        if (!found(find, window)) break;
    }
    return finds;
}

} // namespace quorvex::occurrences
