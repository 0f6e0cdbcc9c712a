#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

namespace quorvex::engine {

// Tells in one pass over a text which of many needles occur in it (Aho–Corasick, as one table of
// transitions). It compares UTF-16 code units exactly as TextMatcher does: as they are, or by
// their upper-case forms from upperCaseTable(). So "does not occur" here means the matcher would
// find no hit either, whatever form the text comes in (UTF-16 units, UTF-16 bytes, valid UTF-8,
// a single-byte code page through its table).
//
// Built once for a set of needles and reused for any number of texts. A needle that is empty, or
// that no longer fits into the size limit of the table, is not covered: callers must search for
// it themselves.
class MultiNeedle {
public:
    // maxCells bounds the transition table (states times character classes).
    MultiNeedle(const std::vector<QString>& needles, bool ignoreCase, std::size_t maxCells = std::size_t(1) << 23);

    std::size_t needleCount() const { return m_covered.size(); }
    bool covers(std::size_t needle) const { return needle < m_covered.size() && m_covered[needle]; }

    // Each of these sets found[i] (resized to needleCount(), cleared first) for every covered
    // needle i that occurs in the text.
    void findIn(QStringView text, std::vector<char>& found) const;
    void findInUtf16(QByteArrayView bytes, bool bigEndian, std::vector<char>& found) const;
    // Only for bytes that are valid UTF-8 to their end.
    void findInUtf8(QByteArrayView bytes, std::vector<char>& found) const;
    // A single-byte code page: byte b reads as units[b].
    void findInSingleByte(QByteArrayView bytes, const std::array<char16_t, 256>& units, std::vector<char>& found) const;

private:
    class Scan;
    void addNeedle(const std::vector<std::uint16_t>& classes, std::size_t id);
    void buildTransitions();

    bool m_ignoreCase;
    std::vector<char> m_covered;
    std::size_t m_coveredCount = 0;
    std::size_t m_longest = 0; // units of the longest covered needle
    std::vector<std::uint16_t> m_classOf; // code unit -> character class (0: in no needle)
    std::uint32_t m_classes = 1;
    // The trie while building: children as (state, class) pairs, then the dense table.
    std::vector<std::vector<std::pair<std::uint16_t, std::uint32_t>>> m_children;
    // Transitions: entry [state * m_classes + class] holds the next state's row offset
    // (state * m_classes); the top bit marks a state where some needle ends.
    std::vector<std::uint32_t> m_next;
    std::vector<std::int32_t> m_ends;      // per state: first needle ending exactly there, or -1
    std::vector<std::int32_t> m_moreEnds;  // per needle: the next needle ending at the same state
    std::vector<std::int32_t> m_endLink;   // per state: nearest shorter suffix state where needles end
};

} // namespace quorvex::engine
