#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace quorvex::engine {

// The upper-case form of every UTF-16 code unit, each mapped on its own (65536 entries, built
// once). Case-insensitive matching compares these forms.
const char16_t* upperCaseTable();

// Finds a text in UTF-16 text, either exactly or by upper-case forms. Occurrences never overlap:
// after a hit the search goes on right behind it.
class TextMatcher {
public:
    TextMatcher(QStringView needle, bool ignoreCase);

    qsizetype needleLength() const { return m_needle.size(); }

    // Start of the first occurrence at or after `from`, or -1.
    qsizetype findNext(QStringView text, qsizetype from) const;
    // Appends the starts of all occurrences to `hits` (cleared first); returns their number.
    qsizetype findAll(QStringView text, std::vector<qsizetype>& hits) const;

private:
    bool matchesAt(const char16_t* at) const;

    std::u16string m_needle;      // upper-cased when ignoring case
    bool m_ignoreCase;
    const char16_t* m_upper;
    char16_t m_firstCandidates[4]{};
    int m_candidateCount = 0;     // 0: too many forms of the first unit for the vector scan
};

// Exact byte search, for texts whose encoding maps every character to its own byte sequence.
qsizetype findAllBytes(QByteArrayView haystack, QByteArrayView needle, std::vector<qsizetype>& hits);

// `text` with the first `count` of `hits` (starts of occurrences of length needleLength)
// replaced by `replacement`.
QString replaceHits(QStringView text, const std::vector<qsizetype>& hits, qsizetype count, qsizetype needleLength,
                    QStringView replacement);
QByteArray replaceHits(QByteArrayView bytes, const std::vector<qsizetype>& hits, qsizetype count,
                       qsizetype needleLength, QByteArrayView replacement);
// The same for hits of different lengths: the ranges [starts[i], ends[i]).
QByteArray replaceRanges(QByteArrayView bytes, const std::vector<qsizetype>& starts, const std::vector<qsizetype>& ends,
                         qsizetype count, QByteArrayView replacement);

} // namespace quorvex::engine
