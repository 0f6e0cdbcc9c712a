#include "engine/MultiNeedle.h"

#include "engine/TextMatcher.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace quorvex::engine {

namespace {

constexpr std::uint32_t kEndMark = 0x80000000u;
constexpr std::uint32_t kMaxClasses = 0xFFFF;

} // namespace

MultiNeedle::MultiNeedle(const std::vector<QString>& needles, bool ignoreCase, std::size_t maxCells)
    : m_ignoreCase(ignoreCase), m_covered(needles.size(), 0), m_moreEnds(needles.size(), -1) {
    const char16_t* upper = upperCaseTable();
    std::vector<std::uint16_t> classOfFolded(65536, 0);
    m_children.emplace_back(); // the root
    m_ends.push_back(-1);

    for (std::size_t id = 0; id < needles.size(); ++id) {
        const QString& needle = needles[id];
        if (needle.isEmpty())
            continue;
        std::u16string folded;
        folded.reserve(static_cast<std::size_t>(needle.size()));
        std::size_t newClasses = 0;
        for (QChar c : needle) {
            const char16_t f = ignoreCase ? upper[c.unicode()] : c.unicode();
            folded.push_back(f);
            if (classOfFolded[f] == 0) {
                classOfFolded[f] = 0xFFFF; // counted once; numbered below if the needle is taken
                ++newClasses;
            }
        }
        const std::size_t states = m_children.size() + folded.size();
        const std::size_t width = m_classes + newClasses;
        const bool fits = width <= kMaxClasses && states < (kEndMark / width) && states * width <= maxCells;
        for (char16_t f : folded) {
            if (classOfFolded[f] != 0xFFFF)
                continue;
            classOfFolded[f] = fits ? static_cast<std::uint16_t>(m_classes++) : 0;
        }
        if (!fits)
            continue; // left to the caller's own search
        std::vector<std::uint16_t> classes(folded.size());
        for (std::size_t i = 0; i < folded.size(); ++i)
            classes[i] = classOfFolded[folded[i]];
        addNeedle(classes, id);
    }

    m_classOf.resize(65536);
    for (unsigned u = 0; u < 65536; ++u)
        m_classOf[u] = classOfFolded[ignoreCase ? upper[u] : u];
    buildTransitions();
}

void MultiNeedle::addNeedle(const std::vector<std::uint16_t>& classes, std::size_t id) {
    std::uint32_t state = 0;
    for (std::uint16_t cls : classes) {
        std::uint32_t child = 0;
        for (const auto& [c, s] : m_children[state])
            if (c == cls)
                child = s;
        if (child == 0) {
            child = static_cast<std::uint32_t>(m_children.size());
            m_children[state].emplace_back(cls, child);
            m_children.emplace_back();
            m_ends.push_back(-1);
        }
        state = child;
    }
    m_moreEnds[id] = m_ends[state];
    m_ends[state] = static_cast<std::int32_t>(id);
    m_covered[id] = 1;
    ++m_coveredCount;
    m_longest = std::max(m_longest, classes.size());
}

void MultiNeedle::buildTransitions() {
    // States are numbered breadth first, so that the shallow states, where a text spends nearly
    // all its time, lie together at the start of the table.
    const std::size_t states = m_children.size();
    std::vector<std::uint32_t> order;
    order.reserve(states);
    order.push_back(0);
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const auto& [cls, child] : m_children[order[i]])
            order.push_back(child);
    std::vector<std::uint32_t> number(states);
    for (std::size_t i = 0; i < states; ++i)
        number[order[i]] = static_cast<std::uint32_t>(i);
    std::vector<std::int32_t> ends(states, -1);
    for (std::size_t old = 0; old < states; ++old)
        ends[number[old]] = m_ends[old];
    m_ends = std::move(ends);

    const std::uint32_t width = m_classes;
    m_next.assign(states * width, 0);
    m_endLink.assign(states, -1);
    std::vector<std::uint32_t> failure(states, 0);
    // A state's failure state is shallower, so its row is complete when it is copied.
    for (std::size_t i = 0; i < states; ++i) {
        const std::uint32_t s = static_cast<std::uint32_t>(i);
        const std::uint32_t f = failure[s];
        if (s != 0) {
            std::copy_n(m_next.begin() + f * width, width, m_next.begin() + s * width);
            m_endLink[s] = m_ends[f] >= 0 ? static_cast<std::int32_t>(f) : m_endLink[f];
        }
        for (const auto& [cls, oldChild] : m_children[order[i]]) {
            const std::uint32_t child = number[oldChild];
            failure[child] = s == 0 ? 0 : m_next[f * width + cls] / width;
            m_next[s * width + cls] = child * width;
        }
    }
    for (std::uint32_t& next : m_next) {
        const std::uint32_t target = next / width;
        if (m_ends[target] >= 0 || m_endLink[target] >= 0)
            next |= kEndMark;
    }
    m_children.clear();
    m_children.shrink_to_fit();
}

// The texts are turned into character classes a block at a time; the automaton then walks a
// block as four parts at once. One walk waits on every step for the table entry of the step
// before it; four independent walks keep the processor busy meanwhile. Each part starts from the
// root a needle's length before its own first position, so a needle crossing into it is still
// seen; the last classes of a block are kept in front of the next one for the same reason.
class MultiNeedle::Scan {
public:
    static constexpr std::size_t kBlock = 16384;
    static constexpr int kParts = 4;

    Scan(const MultiNeedle& m, std::vector<char>& found)
        : m_m(m), m_found(found), m_overlap(m.m_longest > 0 ? m.m_longest - 1 : 0),
          m_split(m_overlap * 8 <= kBlock / kParts) {
        found.assign(m.m_covered.size(), 0);
        m_limit = (m_split ? m_overlap : 0) + kBlock;
        // Room to spare behind the limit: for the second half of a surrogate pair, and for the
        // UTF-8 reader, which writes eight places at a time.
        m_buffer.resize(m_limit + 8);
    }

    bool done() const { return m_count == m_m.m_coveredCount; }

    // Where the next classes go, and how many may go there (a few more only as described above).
    std::uint16_t* room() { return m_buffer.data() + m_filled; }
    std::size_t free() const { return m_limit - m_filled; }
    // `n` classes were written at room(); false once every needle is found.
    bool add(std::size_t n) {
        m_filled += n;
        return m_filled < m_limit || flush();
    }
    bool finish() { return flush(); }

private:
    bool flush() {
        const std::uint16_t* classes = m_buffer.data();
        const std::size_t total = m_filled;
        if (!m_split) {
            // Long needles: one walk whose state carries on into the next block, nothing kept.
            walk(m_state, classes, classes + total);
            m_filled = 0;
            return !done();
        }
        // New classes start at m_kept; part k is responsible for the ends in its share of them.
        const std::size_t fresh = total - m_kept;
        const std::size_t share = (fresh + kParts - 1) / kParts;
        const std::uint16_t* from[kParts];
        const std::uint16_t* to[kParts];
        std::uint32_t state[kParts] = {};
        std::size_t common = SIZE_MAX;
        for (int k = 0; k < kParts; ++k) {
            const std::size_t first = std::min(total, m_kept + k * share);
            const std::size_t last = std::min(total, first + share);
            from[k] = classes + (first >= m_overlap ? first - m_overlap : 0);
            to[k] = classes + last;
            common = std::min<std::size_t>(common, static_cast<std::size_t>(to[k] - from[k]));
        }
        // Written out for four walks, so that their states stay in registers.
        static_assert(kParts == 4);
        const std::uint32_t* next = m_m.m_next.data();
        const std::uint16_t *p0 = from[0], *p1 = from[1], *p2 = from[2], *p3 = from[3];
        std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (std::size_t i = 0; i < common; ++i) {
            const std::uint32_t t0 = next[s0 + p0[i]];
            const std::uint32_t t1 = next[s1 + p1[i]];
            const std::uint32_t t2 = next[s2 + p2[i]];
            const std::uint32_t t3 = next[s3 + p3[i]];
            s0 = t0 & ~kEndMark;
            s1 = t1 & ~kEndMark;
            s2 = t2 & ~kEndMark;
            s3 = t3 & ~kEndMark;
            if (((t0 | t1 | t2 | t3) & kEndMark) != 0) {
                for (const std::uint32_t t : {t0, t1, t2, t3})
                    if (t & kEndMark)
                        report(t & ~kEndMark);
                if (done())
                    return false;
            }
        }
        state[0] = s0;
        state[1] = s1;
        state[2] = s2;
        state[3] = s3;
        for (int k = 0; k < kParts && !done(); ++k)
            walk(state[k], from[k] + common, to[k]);
        // The tail goes in front of the next block.
        m_kept = std::min(m_overlap, total);
        std::memmove(m_buffer.data(), classes + total - m_kept, m_kept * sizeof(std::uint16_t));
        m_filled = m_kept;
        return !done();
    }

    void walk(std::uint32_t& state, const std::uint16_t* p, const std::uint16_t* end) {
        const std::uint32_t* next = m_m.m_next.data();
        std::uint32_t s = state;
        for (; p < end; ++p) {
            const std::uint32_t t = next[s + *p];
            s = t & ~kEndMark;
            if ((t & kEndMark) && (report(s), done()))
                break;
        }
        state = s;
    }

    [[gnu::noinline]] void report(std::uint32_t offset) {
        const auto state = static_cast<std::int32_t>(offset / m_m.m_classes);
        for (std::int32_t s = m_m.m_ends[state] >= 0 ? state : m_m.m_endLink[state]; s >= 0; s = m_m.m_endLink[s]) {
            for (std::int32_t n = m_m.m_ends[s]; n >= 0; n = m_m.m_moreEnds[n]) {
                if (!m_found[n]) {
                    m_found[n] = 1;
                    ++m_count;
                }
            }
        }
    }

    const MultiNeedle& m_m;
    std::vector<char>& m_found;
    std::size_t m_count = 0;
    const std::size_t m_overlap;
    const bool m_split;
    std::vector<std::uint16_t> m_buffer;
    std::size_t m_limit = 0;
    std::size_t m_filled = 0;
    std::size_t m_kept = 0;
    std::uint32_t m_state = 0; // the single walk's
};

void MultiNeedle::findIn(QStringView text, std::vector<char>& found) const {
    Scan scan(*this, found);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = p + text.size();
    const std::uint16_t* classOf = m_classOf.data();
    while (p < end && !scan.done()) {
        const std::size_t n = std::min<std::size_t>(scan.free(), static_cast<std::size_t>(end - p));
        std::uint16_t* out = scan.room();
        for (std::size_t i = 0; i < n; ++i)
            out[i] = classOf[p[i]];
        p += n;
        if (!scan.add(n))
            return;
    }
    scan.finish();
}

void MultiNeedle::findInUtf16(QByteArrayView bytes, bool bigEndian, std::vector<char>& found) const {
    Scan scan(*this, found);
    const char* p = bytes.data();
    const char* end = p + (bytes.size() & ~qsizetype(1));
    const std::uint16_t* classOf = m_classOf.data();
    while (p < end && !scan.done()) {
        const std::size_t n = std::min<std::size_t>(scan.free(), static_cast<std::size_t>(end - p) / 2);
        std::uint16_t* out = scan.room();
        if (bigEndian) {
            for (std::size_t i = 0; i < n; ++i)
                out[i] = classOf[qFromBigEndian<char16_t>(p + 2 * i)];
        } else {
            for (std::size_t i = 0; i < n; ++i)
                out[i] = classOf[qFromLittleEndian<char16_t>(p + 2 * i)];
        }
        p += 2 * n;
        if (!scan.add(n))
            return;
    }
    scan.finish();
}

void MultiNeedle::findInUtf8(QByteArrayView bytes, std::vector<char>& found) const {
    Scan scan(*this, found);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    const std::uint16_t* classOf = m_classOf.data();
    std::array<std::uint16_t, 256> ascii{}; // the upper half is never used: only ASCII is taken from it
    std::copy_n(classOf, 128, ascii.begin());
    // Valid UTF-8: every sequence is complete, so no lead byte reads past the end.
    while (p < end && !scan.done()) {
        std::uint16_t* out = scan.room();
        std::uint16_t* const full = out + scan.free();
        while (p < end && out < full) {
            // Eight bytes at a time while they are ASCII: all eight are looked up (the buffer has
            // room to spare), as many as are ASCII are kept.
            if (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                const std::uint64_t high = qFromLittleEndian(word) & 0x8080808080808080ull;
                const int plain = high ? __builtin_ctzll(high) / 8 : 8;
                out[0] = ascii[p[0]];
                out[1] = ascii[p[1]];
                out[2] = ascii[p[2]];
                out[3] = ascii[p[3]];
                out[4] = ascii[p[4]];
                out[5] = ascii[p[5]];
                out[6] = ascii[p[6]];
                out[7] = ascii[p[7]];
                p += plain;
                out += plain;
                if (plain == 8 || out >= full)
                    continue;
            }
            const unsigned char b = *p;
            if (b < 0x80) {
                *out++ = ascii[b];
                p += 1;
            } else if (b < 0xE0) {
                *out++ = classOf[((b & 0x1F) << 6) | (p[1] & 0x3F)];
                p += 2;
            } else if (b < 0xF0) {
                *out++ = classOf[static_cast<char16_t>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F))];
                p += 3;
            } else {
                const char32_t cp = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                                    (char32_t(p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
                *out++ = classOf[QChar::highSurrogate(cp)];
                *out++ = classOf[QChar::lowSurrogate(cp)];
                p += 4;
            }
        }
        if (!scan.add(static_cast<std::size_t>(out - scan.room())))
            return;
    }
    scan.finish();
}

void MultiNeedle::findInSingleByte(QByteArrayView bytes, const std::array<char16_t, 256>& units,
                                   std::vector<char>& found) const {
    Scan scan(*this, found);
    std::array<std::uint16_t, 256> classOfByte{};
    for (int b = 0; b < 256; ++b)
        classOfByte[b] = m_classOf[units[b]];
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end && !scan.done()) {
        const std::size_t n = std::min<std::size_t>(scan.free(), static_cast<std::size_t>(end - p));
        std::uint16_t* out = scan.room();
        for (std::size_t i = 0; i < n; ++i)
            out[i] = classOfByte[p[i]];
        p += n;
        if (!scan.add(n))
            return;
    }
    scan.finish();
}

} // namespace quorvex::engine
