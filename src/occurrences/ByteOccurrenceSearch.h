#pragma once

#include "occurrences/OccurrenceSearch.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <functional>

namespace quorvex::encoding {
class TextEncoding;
}

namespace quorvex::occurrences {

// The occurrence search straight in a file's bytes, for the encodings where that gives exactly
// the finds of the decoded text: valid UTF-8, and single-byte code pages that keep ASCII as it
// is. Only the surroundings of each find are decoded; a file without a find is never decoded at
// all. The rows are those OccurrenceMatcher::search gives on the decoded text, to the character.
class ByteOccurrenceSearch {
public:
    // `utf8`: the bytes will be valid UTF-8; otherwise they are in `singleByte`'s code page.
    ByteOccurrenceSearch(const OccurrenceMatcher& matcher, bool utf8, const encoding::TextEncoding* singleByte = nullptr);

    // False when this search text or code page needs the decoded text.
    bool usable() const { return m_usable; }

    // As OccurrenceMatcher::search, but over the bytes (after any byte-order mark, and already
    // known to decode). `found` receives the find with its context positions relative to
    // `context`, the decoded surroundings it was cut from.
    int search(QByteArrayView bytes, int maxFinds,
               const std::function<bool(const TextFind&, QStringView context)>& found,
               const std::function<bool()>& keepGoing = {}) const;

private:
    qsizetype find(const unsigned char* p, qsizetype size, qsizetype from) const;
    qsizetype charEnd(const unsigned char* p, qsizetype size, qsizetype at) const;
    qsizetype windowStart(const unsigned char* p, qsizetype base, qsizetype y) const;
    qsizetype windowEnd(const unsigned char* p, qsizetype size, qsizetype findEnd) const;
    qsizetype decode(const unsigned char* p, qsizetype n, char16_t* out) const;

    const OccurrenceMatcher& m_matcher;
    bool m_utf8 = false;
    bool m_usable = false;
    bool m_folded = false;      // ASCII letters match in either case
    QByteArray m_needle;        // the search text in the file's bytes (letters lower-cased when folded)
    QByteArray m_eol;           // the line break in bytes
    std::array<char16_t, 256> m_table{}; // single-byte code page: byte -> character
};

} // namespace quorvex::occurrences
