#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <vector>

namespace quorvex::encoding {
class TextEncoding;
}

namespace quorvex::engine {

// Case-insensitive search straight in the bytes of valid UTF-8 or of a single-byte code page,
// giving exactly the hits that comparing the upper-case forms of the decoded UTF-16 units gives,
// without decoding the text. Candidates for the needle's first character are found by their
// lead byte, several bytes at a time; each is then checked character by character.
class FoldedByteSearch {
public:
    FoldedByteSearch(QStringView needle, const encoding::TextEncoding& encoding);

    // False when this needle or encoding needs the decoded text instead.
    bool usable() const { return m_usable; }

    // Non-overlapping hits as byte ranges [starts[i], ends[i]); returns their number.
    qsizetype findAll(QByteArrayView bytes, std::vector<qsizetype>& starts, std::vector<qsizetype>& ends) const;

private:
    qsizetype matchUtf8(const unsigned char* p, const unsigned char* end) const;
    qsizetype matchSingleByte(const unsigned char* p, const unsigned char* end) const;

    bool m_usable = false;
    bool m_utf8 = false;
    std::u16string m_upperNeedle;
    const char16_t* m_upper = nullptr;
    std::array<char16_t, 256> m_byteUpper{}; // single-byte code page: byte -> upper-case unit
    unsigned char m_leads[4]{};
    int m_leadCount = 0; // 0: too many lead bytes for the vector scan
};

} // namespace quorvex::engine
