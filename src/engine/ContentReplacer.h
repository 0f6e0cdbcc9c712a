#pragma once

#include "encoding/EncodingChoices.h"
#include "engine/ReplaceTypes.h"
#include "engine/FoldedByteSearch.h"
#include "engine/TextMatcher.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace quorvex::engine {

// The outcome of one find/replace pair over one file's bytes.
struct ContentReplaceResult {
    qint64 hits = 0;          // occurrences counted (all of them, also with only-first)
    bool decodeError = false; // the bytes could not be read in the encoding: nothing may change
    bool rewrite = false;     // newBytes holds the file's new content
    QByteArray newBytes;      // byte-order mark, replaced text, and any bytes kept as they were
};

// How many leading bytes of `body` (a file's content after its byte-order mark) the encoding can
// turn into text: the reader stops in front of an invalid or cut-off UTF-8 sequence and in front
// of a lone last byte of UTF-16. What follows them is never searched.
qsizetype decodablePrefix(QByteArrayView body, const encoding::TextEncoding& encoding);

// Counts and replaces one pair in a file's content, read in a given encoding. Made once per
// item and reused for every file, so the needle's forms are prepared once. The text is decoded
// once; where the encoding maps every character to bytes of its own (UTF-8, single-byte code
// pages) and case matters, the bytes are searched directly, which gives the same hits.
class ContentReplacer {
public:
    ContentReplacer(const QString& from, const QString& to, ReplaceFlags flags);

    // produceOutput: build the new content when there are hits (off for "jen ukaž").
    ContentReplaceResult run(QByteArrayView file, const encoding::ReadEncoding& read, bool produceOutput);

private:
    bool byteSearchFits(const encoding::TextEncoding& encoding) const;
    const FoldedByteSearch& folded(const encoding::TextEncoding& encoding);
    // The find and replace texts in an encoding, made once per encoding.
    struct Encoded {
        QByteArray from, to;
        bool fromFits = true; // the encoding holds every character of the find text
        bool done = false;
    };
    const Encoded& encoded(const encoding::TextEncoding& encoding);

    QString m_from;
    QString m_to;
    ReplaceFlags m_flags;
    TextMatcher m_matcher;
    bool m_fromWellFormed;
    std::vector<qsizetype> m_hits;
    std::vector<qsizetype> m_ends;
    // One prepared search per encoding: the files of a run come in mixed encodings.
    std::array<std::unique_ptr<FoldedByteSearch>, 6> m_folded;
    std::array<Encoded, 6> m_encoded;
};

} // namespace quorvex::engine
