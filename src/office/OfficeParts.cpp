/*
 * Sorts paths into the office kinds by their extension alone, and names the XML parts of a zipped
 * document whose text is replaced. isWellFormedXml scans a part's bytes in one pass, without
 * building a tree. It checks markup, references, quoting and the nesting of elements, and keeps a
 * stack of the names of open elements. On the first rule broken it stops and reports the byte
 * offset it had reached.
 */
#include "office/OfficeParts.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace quorvex::office {

namespace {

// Only the file name's last dot counts, so dots in folder names are ignored: "x.tar.DOCX" gives
// ".docx", and a name without a dot gives an empty string.
QString lowerExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Entries of the form prefix + number + ".xml", ordered by their number.
QStringList numbered(const QStringList& names, const QString& prefix) {
    // At most nine digits, so toInt cannot overflow an int.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    QList<QPair<int, QString>> found;
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".xml")))
            continue;
        // For "word/header12.xml" with the prefix "word/header" (11 characters), the length is 17
        // − 11 − 4 = 2, which gives "12".
        const QString number = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.match(number).hasMatch())
            found.append({number.toInt(), name});
    }
    // A numeric order, so "slide2" comes before "slide10". stable_sort keeps names with equal
    // numbers, such as "header1" and "header01", in the order they were listed.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& entry : found)
        out << entry.second;
    return out;
}

} // namespace

ZipOfficeKind zipOfficeKindOf(const QString& path) {
    const QString ext = lowerExtension(path);
    if (ext == QLatin1String(".docx"))
        return ZipOfficeKind::Docx;
    if (ext == QLatin1String(".xlsx"))
        return ZipOfficeKind::Xlsx;
    if (ext == QLatin1String(".pptx"))
        return ZipOfficeKind::Pptx;
    return ZipOfficeKind::None;
}

BinaryOfficeKind binaryOfficeKindOf(const QString& path) {
    const QString ext = lowerExtension(path);
    if (ext == QLatin1String(".doc"))
        return BinaryOfficeKind::Doc;
    if (ext == QLatin1String(".xls"))
        return BinaryOfficeKind::Xls;
    return BinaryOfficeKind::None;
}

// Only entries present in the list are returned, and in the same order every time: the Word body
// first, then the headers and footers by number.
QStringList textPartsOf(ZipOfficeKind kind, const QStringList& entryNames) {
    QStringList out;
    switch (kind) {
    case ZipOfficeKind::Docx:
        if (entryNames.contains(QStringLiteral("word/document.xml")))
            out << QStringLiteral("word/document.xml");
        out << numbered(entryNames, QStringLiteral("word/header"));
        out << numbered(entryNames, QStringLiteral("word/footer"));
        break;
    case ZipOfficeKind::Xlsx:
        if (entryNames.contains(QStringLiteral("xl/sharedStrings.xml")))
            out << QStringLiteral("xl/sharedStrings.xml");
        break;
    case ZipOfficeKind::Pptx:
        out << numbered(entryNames, QStringLiteral("ppt/slides/slide"));
        break;
    case ZipOfficeKind::None:
        break;
    }
    return out;
}

// Fixed names, returned without checking that the document contains them; None gives an empty
// string.
QString mainPartOf(ZipOfficeKind kind) {
    switch (kind) {
    case ZipOfficeKind::Docx:
        return QStringLiteral("word/document.xml");
    case ZipOfficeKind::Xlsx:
        return QStringLiteral("xl/sharedStrings.xml");
    case ZipOfficeKind::Pptx:
        return QStringLiteral("ppt/slides/slide1.xml");
    case ZipOfficeKind::None:
        break;
    }
    return {};
}

namespace {

// A byte scanner for the XML rules a replacement can break: markup and references well formed,
// elements closed in order, one root element, attribute values quoted without "<". It does not
// read a DTD (office parts have none) and does not check names against the XML character tables.
// Byte classes of the XML check, looked up: a part is checked whole, and most of its bytes are
// names and text.
enum : unsigned char { kName = 1, kTextStop = 2, kValueStop = 4 };
// Bytes from 0x80 up count as name bytes, so UTF-8 names pass without being decoded.
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
            c == '-' || c == '.' || c >= 0x80)
            t[size_t(c)] |= kName;
    }
    for (unsigned char c : {'<', '&', '>'})
        t[c] |= kTextStop;
    for (unsigned char c : {'<', '&', '"', '\''})
        t[c] |= kValueStop;
    return t;
}();

class XmlCheck {
public:
    explicit XmlCheck(QByteArrayView bytes) : m_b(bytes) {}

    // The error reads "byte N: reason", where N is the scan position at the moment of failure.
    bool run(QString* errorText) {
        const bool ok = document();
        if (!ok && errorText)
            *errorText = QStringLiteral("byte %1: %2").arg(m_i).arg(QLatin1String(m_error));
        return ok;
    }

private:
    bool fail(const char* why) {
        m_error = why;
        return false;
    }
    bool at(const char* text) const {
        const qsizetype n = qsizetype(std::strlen(text));
        return m_i + n <= m_b.size() && std::memcmp(m_b.data() + m_i, text, size_t(n)) == 0;
    }
    // On success the position is just past `end`; when `end` is missing, false is returned and the
    // position is left near the end of the bytes.
    bool skipPast(const char* end) {
        const qsizetype n = qsizetype(std::strlen(end));
        for (; m_i + n <= m_b.size(); ++m_i)
            if (std::memcmp(m_b.data() + m_i, end, size_t(n)) == 0) {
                m_i += n;
                return true;
            }
        return false;
    }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Moves past every byte that is not of class `stop`.
    void skipUntil(unsigned char stop) {
        const std::array<unsigned char, 256>& t = kByteClass;
        const auto* p = reinterpret_cast<const unsigned char*>(m_b.data());
        qsizetype i = m_i;
        const qsizetype n = m_b.size();
        while (i < n && !(t[p[i]] & stop))
            ++i;
        m_i = i;
    }
    void skipSpace() {
        while (m_i < m_b.size() && space(m_b[m_i]))
            ++m_i;
    }
    // The position moves past the name bytes even when the name is refused, that is, when it is
    // empty or starts with a digit, '-' or '.'.
    QByteArrayView name() {
        const qsizetype start = m_i;
        const auto* p = reinterpret_cast<const unsigned char*>(m_b.data());
        while (m_i < m_b.size() && (kByteClass[p[m_i]] & kName))
            ++m_i;
        const QByteArrayView n = m_b.sliced(start, m_i - start);
        if (n.isEmpty() || (n[0] >= '0' && n[0] <= '9') || n[0] == '-' || n[0] == '.')
            return {};
        return n;
    }
    // After "&": a named or numeric reference up to ";".
    bool reference() {
        ++m_i;
        if (m_i < m_b.size() && m_b[m_i] == '#') {
            ++m_i;
            const bool hex = m_i < m_b.size() && m_b[m_i] == 'x';
            if (hex)
                ++m_i;
            const qsizetype start = m_i;
            while (m_i < m_b.size() && (std::isdigit(static_cast<unsigned char>(m_b[m_i])) ||
                                        (hex && std::isxdigit(static_cast<unsigned char>(m_b[m_i])))))
                ++m_i;
            if (m_i == start)
                return fail("bad character reference");
        } else if (name().isEmpty()) {
            return fail("bad entity reference");
        }
        if (m_i >= m_b.size() || m_b[m_i] != ';')
            return fail("reference without ';'");
        ++m_i;
        return true;
    }
    // A self-closing tag leaves the stack unchanged, while '>' pushes the tag's name, which endTag
    // later pops.
    bool element() {
        ++m_i; // '<'
        const QByteArrayView tag = name();
        if (tag.isEmpty())
            return fail("bad element name");
        for (;;) {
            const qsizetype before = m_i;
            skipSpace();
            if (m_i >= m_b.size())
                return fail("unclosed start tag");
            if (m_b[m_i] == '/' && m_i + 1 < m_b.size() && m_b[m_i + 1] == '>') {
                m_i += 2;
                return true;
            }
            if (m_b[m_i] == '>') {
                ++m_i;
                m_open.append(tag);
                return true;
            }
            // No blank was consumed since the last attribute or the tag name, so `<a b="1"c="2">`
            // and `<a"` both fail here.
            if (m_i == before)
                return fail("attributes need blanks between them");
            if (name().isEmpty())
                return fail("bad attribute name");
            skipSpace();
            if (m_i >= m_b.size() || m_b[m_i] != '=')
                return fail("attribute without '='");
            ++m_i;
            skipSpace();
            if (m_i >= m_b.size() || (m_b[m_i] != '"' && m_b[m_i] != '\''))
                return fail("unquoted attribute value");
            const char quote = m_b[m_i++];
            // Jumps straight to the next '<', '&' or quote. A quote of the other kind is part of
            // the value; a reference inside the value must be well formed.
            for (skipUntil(kValueStop); m_i < m_b.size() && m_b[m_i] != quote; skipUntil(kValueStop)) {
                if (m_b[m_i] == '<')
                    return fail("'<' in an attribute value");
                if (m_b[m_i] == '&') {
                    if (!reference())
                        return false;
                } else {
                    ++m_i;
                }
            }
            if (m_i >= m_b.size())
                return fail("unclosed attribute value");
            ++m_i;
        }
    }
    bool endTag() {
        m_i += 2; // "</"
        const QByteArrayView tag = name();
        skipSpace();
        if (m_i >= m_b.size() || m_b[m_i] != '>')
            return fail("unclosed end tag");
        ++m_i;
        // The name is compared with the most recently opened element, so `<a><b></a></b>` fails at
        // "</a>".
        if (m_open.isEmpty() || m_open.last() != tag)
            return fail("end tag does not match its start tag");
        m_open.removeLast();
        return true;
    }
    bool document() {
        bool rootSeen = false;
        // A UTF-8 byte order mark is skipped before the first markup.
        if (at("\xEF\xBB\xBF"))
            m_i += 3;
        while (m_i < m_b.size()) {
            const char c = m_b[m_i];
            if (c == '<') {
                if (at("<?")) {
                    if (!skipPast("?>"))
                        return fail("unclosed processing instruction");
                } else if (at("<!--")) {
                    if (!skipPast("-->"))
                        return fail("unclosed comment");
                } else if (at("<![CDATA[")) {
                    // CDATA is allowed only inside an open element.
                    if (m_open.isEmpty())
                        return fail("CDATA outside the root element");
                    if (!skipPast("]]>"))
                        return fail("unclosed CDATA section");
                } else if (at("<!")) {
                    if (rootSeen)
                        return fail("declaration inside the document");
                    // Brackets are counted so that a '>' inside a DOCTYPE's internal subset does
                    // not end the declaration.
                    int depth = 0; // a DOCTYPE with an internal subset
                    for (++m_i; m_i < m_b.size(); ++m_i) {
                        if (m_b[m_i] == '[')
                            ++depth;
                        else if (m_b[m_i] == ']')
                            --depth;
                        else if (m_b[m_i] == '>' && depth <= 0)
                            break;
                    }
                    if (m_i >= m_b.size())
                        return fail("unclosed declaration");
                    ++m_i;
                } else if (at("</")) {
                    if (!endTag())
                        return false;
                } else {
                    // A start tag with nothing open, after the root was seen, would be a second
                    // root.
                    if (m_open.isEmpty() && rootSeen)
                        return fail("a second root element");
                    rootSeen = true;
                    if (!element())
                        return false;
                }
            } else if (c == '&') {
                if (m_open.isEmpty())
                    return fail("text outside the root element");
                if (!reference())
                    return false;
            } else if (c == '>') {
                if (m_open.isEmpty())
                    return fail("text outside the root element");
                // The bytes before '>' are text, so "]]>" there is refused, as XML requires.
                if (m_i >= 2 && m_b[m_i - 1] == ']' && m_b[m_i - 2] == ']')
                    return fail("']]>' in text");
                ++m_i;
            } else if (m_open.isEmpty()) {
                if (!space(c))
                    return fail("text outside the root element");
                ++m_i;
            } else {
                // Text bytes are skipped in bulk up to the next '<', '&' or '>'.
                skipUntil(kTextStop);
            }
        }
        if (!rootSeen)
            return fail("no root element");
        if (!m_open.isEmpty())
            return fail("unclosed element");
        return true;
    }

    // A view only: the bytes must outlive the check, and the names on m_open point into them.
    QByteArrayView m_b;
    qsizetype m_i = 0;
    QList<QByteArrayView> m_open;
    const char* m_error = "";
};

} // namespace

bool isWellFormedXml(QByteArrayView bytes, QString* errorText) { return XmlCheck(bytes).run(errorText); }

} // namespace quorvex::office
