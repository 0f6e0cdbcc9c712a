#include "core/Rtf.h"

#include "encoding/TextEncoding.h"
#include "encoding/Utf8Scan.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace quorvex {

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

class RtfWriter {
public:
    QByteArray out;

    // A control word; what follows it must not run into it.
    void word(const char* name, int param = 0, bool withParam = false) {
        out += '\\';
        out += name;
        if (withParam) out += QByteArray::number(param);
        m_delimit = true;
    }

    // Literal output that starts with a letter, digit, blank or other plain character.
    void plainChar(char c) {
        if (m_delimit) out += ' ';
        m_delimit = false;
        out += c;
    }

    void escaped(char c) {
        out += '\\';
        out += c;
        m_delimit = false;
    }

    void unicode(char16_t unit) {
        // RTF numbers are signed 16-bit values.
        word("u", unit > 0x7FFF ? int(unit) - 0x10000 : int(unit), true);
        out += '?'; // the fallback for readers without Unicode (\uc1)
        m_delimit = false;
    }

    void paragraph() {
        word("par");
        out += "\r\n"; // readers ignore line ends; it only keeps the document readable
        m_delimit = false;
    }

private:
    bool m_delimit = false;
};

} // namespace

QByteArray writeRtf(const StyledText& text) {
    // The colour table: entry 0 stays empty (the default colour), then every colour in the order
    // of first use. A text read from a hostile file may use a colour per character, so the
    // lookup is hashed.
    std::vector<Rgb> colours;
    QHash<quint32, int> indexOf; // 0xRRGGBB -> table index
    auto key = [](const Rgb& c) { return quint32(c.r) << 16 | quint32(c.g) << 8 | c.b; };
    for (const StyleRun& run : text.runs) {
        if (run.colour && !indexOf.contains(key(*run.colour))) {
            colours.push_back(*run.colour);
            indexOf.insert(key(*run.colour), int(colours.size()));
        }
    }
    auto colourIndex = [&](const std::optional<Rgb>& colour) { return colour ? indexOf.value(key(*colour)) : 0; };

    RtfWriter w;
    w.out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Consolas;}}\r\n{\\colortbl ;";
    for (const Rgb& c : colours)
        w.out += "\\red" + QByteArray::number(c.r) + "\\green" + QByteArray::number(c.g) + "\\blue" +
                 QByteArray::number(c.b) + ';';
    w.out += "}\r\n";
    w.word("uc", 1, true);
    w.word("pard");
    w.word("f", 0, true);

    auto character = [&w](char16_t c) {
        if (c == '\n') {
            w.paragraph();
        } else if (c == '\t') {
            w.word("tab");
        } else if (c == '\\' || c == '{' || c == '}') {
            w.escaped(char(c));
        } else if (c >= 0x20 && c < 0x7F) {
            w.plainChar(char(c));
        } else {
            w.unicode(c); // also each half of a surrogate pair
        }
    };
    int colourNow = 0;
    bool boldNow = false;
    qsizetype pos = 0;
    for (const StyleRun& run : text.runs) {
        const int colour = colourIndex(run.colour);
        if (colour != colourNow) w.word("cf", colour, true);
        if (run.bold != boldNow) run.bold ? w.word("b") : w.word("b", 0, true);
        colourNow = colour;
        boldNow = run.bold;
        for (const qsizetype end = std::min(pos + run.length, text.text.size()); pos < end; ++pos)
            character(text.text.at(pos).unicode());
    }
    // Text the runs leave out keeps the last style.
    for (; pos < text.text.size(); ++pos)
        character(text.text.at(pos).unicode());
    // The mark that closes the last paragraph (see readRtf).
    w.paragraph();
    w.out += '}';
    return w.out;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

constexpr int kMaxDepth = 1000;           // deeper groups are read as part of the group around them
constexpr int kMaxWordLength = 32;        // longer control words are cut (and then match nothing)
constexpr qint64 kParamLimit = 1LL << 40; // numbers are clamped while they are read

enum class Destination { Text, Skip, FontTable, ColourTable };

// What a group inherits from the group around it and loses at its closing brace.
struct GroupState {
    Destination destination = Destination::Text;
    int colour = -1; // index into the colour table; no \cf yet: the default colour
    bool bold = false;
    int font = -1;
    int unicodeSkip = 1;   // \ucN: fallback characters after each \uN
    int definingFont = -1; // inside the font table: the font \fN described last
};

// Destinations whose content is no text of the document.
bool isSkippedDestination(std::string_view word) {
    // clang-format off
    static constexpr std::string_view words[] = {
        "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer",
        "footerl", "footerr", "footerf", "generator", "themedata", "colorschememapping",
        "latentstyles", "listtable", "listoverridetable", "rsidtbl", "xmlnstbl", "datastore",
        "filetbl", "revtbl", "pgdsctbl", "objdata", "objclass", "objname", "nonshppict", "pntext",
        "pntxta", "pntxtb", "listtext", "fldinst", "bkmkstart", "bkmkend", "xe", "tc", "txe",
        "private", "userprops", "docvar", "template", "annotation", "atnid", "atnauthor",
        "footnote", "author", "operator", "title", "subject", "keywords", "doccomm", "company",
        "manager", "category", "hlinkbase", "wgrffmtfilter", "mmathPr", "passwordhash", "panose",
        "falt", "leveltext", "levelnumbers", "shpinst", "shprslt"};
    // clang-format on
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// Control words that stand for one character.
char16_t characterOfWord(std::string_view word) {
    static constexpr std::pair<std::string_view, char16_t> words[] = {
        {"tab", u'\t'},      {"cell", u'\t'},       {"nestcell", u'\t'},   {"row", u'\n'},
        {"nestrow", u'\n'},  {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},
        {"zwnj", 0x200C},
    };
    for (const auto& [name, c] : words)
        if (name == word) return c;
    return 0;
}

// The code page of a font's \fcharsetN (0 = the document's code page).
int codePageOfCharset(qint64 charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

class RtfReader {
public:
    explicit RtfReader(QByteArrayView bytes) : m_in(bytes) {}

    StyledText read() {
        m_stack.push_back(GroupState{});
        const qsizetype n = m_in.size();
        while (m_pos < n && !m_done) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                openGroup();
            } else if (c == '}') {
                ++m_pos;
                closeGroup();
            } else if (c == '\\') {
                ++m_pos;
                controlSequence();
            } else if (c == '\r' || c == '\n') {
                ++m_pos; // line ends of the source are no text
            } else {
                ++m_pos;
                textByte(static_cast<unsigned char>(c));
            }
        }
        flushBytes();
        // A rich-text editor closes its last paragraph with \par, but that paragraph mark is not
        // part of its text; one \par at the very end therefore gives no line break.
        if (m_lastWasParagraph) {
            m_out.text.chop(1);
            if (--m_out.runs.last().length == 0) m_out.runs.removeLast();
        }
        return std::move(m_out);
    }

private:
    GroupState& state() { return m_stack.back(); }

    void openGroup() {
        flushBytes();
        m_fallbackLeft = 0;
        if (int(m_stack.size()) >= kMaxDepth) {
            ++m_overflow;
            return;
        }
        GroupState inner = state();
        m_stack.push_back(inner);
    }

    void closeGroup() {
        flushBytes();
        m_fallbackLeft = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (state().destination == Destination::ColourTable) finishColourEntry(false);
        if (m_stack.size() > 1) m_stack.pop_back();
        // The document's own group has closed: whatever follows is not part of it.
        if (m_stack.size() <= 1) m_done = true;
    }

    // Counts one character against the fallback of the last \uN; true when it is to be dropped.
    bool takenByFallback() {
        if (m_fallbackLeft <= 0) return false;
        --m_fallbackLeft;
        return true;
    }

    void textByte(unsigned char b) {
        if (takenByFallback()) return;
        switch (state().destination) {
        case Destination::Text:
            if (b < 0x20 && b != '\t') return; // stray control characters
            m_bytes += char(b);
            break;
        case Destination::ColourTable:
            if (b == ';') finishColourEntry(true);
            break;
        case Destination::FontTable:
        case Destination::Skip:
            break;
        }
    }

    void controlSequence() {
        const qsizetype n = m_in.size();
        if (m_pos >= n) return; // a lone backslash at the end
        const char c = m_in[m_pos];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++m_pos;
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            while (digits < 2 && m_pos < n && hexValue(m_in[m_pos]) >= 0) {
                value = value * 16 + hexValue(m_in[m_pos]);
                ++m_pos;
                ++digits;
            }
            if (digits < 2) return; // cut off: no character
            if (takenByFallback()) return;
            if (state().destination == Destination::Text) m_bytes += char(value);
            return;
        }
        if (c == '*') {
            // An optional destination: we know none of them, except \ud (see controlWord).
            flushBytes();
            state().destination = Destination::Skip;
            return;
        }
        if (takenByFallback()) return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (state().destination == Destination::Text) m_bytes += c;
            break;
        case '~':
            character(0x00A0);
            break;
        case '_':
            character(0x2011);
            break;
        case '\r':
        case '\n':
            paragraph();
            break; // "\<line end>" is an old spelling of \par
        default:
            break; // \- (optional hyphen), \| and the rest: nothing
        }
    }

    void controlWord() {
        const qsizetype n = m_in.size();
        const qsizetype start = m_pos;
        while (m_pos < n && isLetter(m_in[m_pos]))
            ++m_pos;
        const std::string_view word(m_in.data() + start,
                                    size_t(std::min<qsizetype>(m_pos - start, kMaxWordLength)));
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        if (m_pos + 1 < n && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < n && isDigit(m_in[m_pos])) {
            hasParam = true;
            param = std::min(param * 10 + (m_in[m_pos] - '0'), kParamLimit);
            ++m_pos;
        }
        if (negative) param = -param;
        if (m_pos < n && m_in[m_pos] == ' ') ++m_pos; // the delimiter belongs to the word

        flushBytes();
        if (word == "bin") {
            // Binary data follows; it may hold anything, braces included.
            if (hasParam && param > 0) m_pos += std::min<qint64>(param, n - m_pos);
            takenByFallback();
            return;
        }
        if (takenByFallback()) return;
        if (word == "ud") {
            // The Unicode half of {\upr{...}{\*\ud{...}}}: read it, the other half is skipped.
            state().destination = Destination::Text;
            return;
        }
        switch (state().destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            fontTableWord(word, hasParam, param);
            return;
        case Destination::ColourTable:
            colourTableWord(word, param);
            return;
        case Destination::Text:
            textWord(word, hasParam, param);
            return;
        }
    }

    void fontTableWord(std::string_view word, bool hasParam, qint64 param) {
        GroupState& s = state();
        if (word == "f" && hasParam) {
            s.definingFont = int(std::clamp<qint64>(param, INT_MIN, INT_MAX));
        } else if (word == "fcharset" && s.definingFont >= 0) {
            const int page = codePageOfCharset(param);
            if (!m_fontCodePages.contains(s.definingFont)) m_fontCodePages.insert(s.definingFont, page);
        } else if (word == "cpg" && s.definingFont >= 0 && param > 0 && param < 65536) {
            m_fontCodePages.insert(s.definingFont, int(param)); // an explicit code page wins
        }
    }

    void colourTableWord(std::string_view word, qint64 param) {
        const auto component = quint8(std::clamp<qint64>(param, 0, 255));
        if (word == "red")
            m_entry.r = component;
        else if (word == "green")
            m_entry.g = component;
        else if (word == "blue")
            m_entry.b = component;
        else
            return;
        m_entryGiven = true;
    }

    // Ends the colour being described; an entry without components is the default colour.
    void finishColourEntry(bool bySemicolon) {
        if (!bySemicolon && !m_entryGiven) return;
        m_colours.push_back(m_entryGiven ? std::optional<Rgb>(m_entry) : std::nullopt);
        m_entry = Rgb{};
        m_entryGiven = false;
    }

    void textWord(std::string_view word, bool hasParam, qint64 param) {
        GroupState& s = state();
        const int clamped = int(std::clamp<qint64>(param, INT_MIN, INT_MAX));
        if (word == "par") {
            paragraph();
        } else if (word == "line") {
            character(u'\n');
        } else if (word == "u") {
            if (!hasParam) return;
            // Numbers are signed 16-bit; anything else is no character, and its fallback stays.
            const qint64 unit = param < 0 ? param + 0x10000 : param;
            if (unit < 0 || unit > 0xFFFF) return;
            character(char16_t(unit));
            m_fallbackLeft = s.unicodeSkip;
        } else if (word == "uc") {
            s.unicodeSkip = std::clamp(hasParam ? clamped : 1, 0, 1000);
        } else if (word == "cf") {
            s.colour = hasParam ? clamped : 0;
        } else if (word == "b") {
            s.bold = !hasParam || param != 0;
        } else if (word == "plain") {
            s.bold = false;
            s.colour = -1;
            s.font = m_defaultFont;
        } else if (word == "f") {
            s.font = hasParam ? clamped : m_defaultFont;
        } else if (word == "deff") {
            m_defaultFont = clamped;
            s.font = clamped;
        } else if (word == "ansicpg") {
            if (param > 0 && param < 65536) m_documentCodePage = int(param);
        } else if (word == "ansi") {
            m_documentCodePage = 1252;
        } else if (word == "mac") {
            m_documentCodePage = 10000;
        } else if (word == "pc") {
            m_documentCodePage = 437;
        } else if (word == "pca") {
            m_documentCodePage = 850;
        } else if (word == "fonttbl") {
            s.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            s.destination = Destination::ColourTable;
            m_colours.clear();
            m_entry = Rgb{};
            m_entryGiven = false;
        } else if (word == "upr" || isSkippedDestination(word)) {
            s.destination = Destination::Skip;
        } else if (const char16_t c = characterOfWord(word)) {
            character(c);
        }
        // Everything else (\pard, sizes, other character formats...) does not touch the text.
    }

    std::optional<Rgb> currentColour() {
        const int index = state().colour;
        if (index < 0 || index >= int(m_colours.size())) return std::nullopt;
        return m_colours[size_t(index)];
    }

    void emit(QStringView part) {
        if (part.isEmpty()) return;
        m_out.append(part, currentColour(), state().bold);
        m_lastWasParagraph = false;
    }

    void character(char16_t c) {
        if (state().destination != Destination::Text) return;
        flushBytes();
        emit(QStringView(&c, 1));
    }

    void paragraph() {
        if (state().destination != Destination::Text) return;
        character(u'\n');
        m_lastWasParagraph = true;
    }

    int currentCodePage() {
        const auto it = m_fontCodePages.constFind(state().font);
        return it != m_fontCodePages.cend() && it.value() != 0 ? it.value() : m_documentCodePage;
    }

    QStringDecoder& decoderFor(int codePage) {
        auto& slot = m_decoders[codePage];
        if (!slot) {
            const QByteArray number = QByteArray::number(codePage);
            QByteArrayList names;
            switch (codePage) {
            case 65001:
                names = {"UTF-8"};
                break;
            case 10000:
                names = {"macintosh"};
                break;
            default:
                names = {"windows-" + number, "cp" + number, "IBM" + number};
                break;
            }
            for (const QByteArray& name : names) {
                slot = std::make_unique<QStringDecoder>(name.constData(), QStringDecoder::Flag::Stateless);
                if (slot->isValid()) break;
            }
            if (!slot->isValid())
                slot = std::make_unique<QStringDecoder>("windows-1252", QStringDecoder::Flag::Stateless);
        }
        return *slot;
    }

    // Bytes of text (\'hh escapes and raw bytes) are decoded together, as one character of a
    // double-byte code page may be written as two escapes.
    void flushBytes() {
        if (m_bytes.isEmpty()) return;
        const bool ascii = std::all_of(m_bytes.cbegin(), m_bytes.cend(),
                                       [](char b) { return static_cast<unsigned char>(b) < 0x80; });
        if (ascii) {
            emit(QString::fromLatin1(m_bytes));
        } else {
            QStringDecoder& decoder = decoderFor(currentCodePage());
            decoder.resetState();
            emit(QString(decoder.decode(m_bytes)));
        }
        m_bytes.clear();
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    QByteArrayView m_in;
    qsizetype m_pos = 0;
    bool m_done = false;
    std::vector<GroupState> m_stack;
    int m_overflow = 0; // groups opened beyond kMaxDepth
    int m_fallbackLeft = 0;

    int m_documentCodePage = 1252;
    int m_defaultFont = -1;
    QHash<int, int> m_fontCodePages; // 0: the document's code page
    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;

    std::vector<std::optional<Rgb>> m_colours;
    Rgb m_entry;
    bool m_entryGiven = false;

    QByteArray m_bytes; // text bytes not decoded yet
    bool m_lastWasParagraph = false;
    StyledText m_out;
};

} // namespace

StyledText readRtf(QByteArrayView bytes) {
    QByteArrayView body = bytes;
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom) body = body.sliced(3);
    qsizetype start = 0;
    while (start < body.size() &&
           (body[start] == ' ' || body[start] == '\t' || body[start] == '\r' || body[start] == '\n'))
        ++start;
    if (body.sliced(start).startsWith("{\\rtf")) return RtfReader(body.sliced(start)).read();

    // Not RTF: the editor takes it as plain text.
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    if (encoding::isValidUtf8(p, size_t(body.size())))
        return StyledText::plain(*encoding::TextEncoding::utf8NoBom().decode(body));
    return StyledText::plain(encoding::TextEncoding::ansi().decode(bytes).value_or(QString()));
}

} // namespace quorvex
