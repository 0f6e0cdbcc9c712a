/*
 * Wraps PCRE2's 16-bit library for UTF-16 text. compile() builds the code with UTF, Unicode
 * properties, invalid-UTF matching and CR/LF/CRLF line ends, tries JIT compilation, and creates
 * one match-data block sized from the pattern; Data owns both and frees them. match(),
 * countMatches() and substituteAll() all write into that single block, so calls on one object must
 * not overlap. cached() keeps the last compiled pattern per thread, its compile error included.
 */
#include "engine/Regex16.h"

// The width must be defined before pcre2.h is included, so that the unsuffixed names select the
// 16-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace quorvex::engine {

namespace {

QString errorText(int code) {
    PCRE2_UCHAR16 buffer[256];
    // A negative return means an unknown code or a buffer too small; a generic text with the
    // number is used instead.
    const int n = pcre2_get_error_message(code, buffer, 256);
    if (n < 0)
        return QStringLiteral("error %1").arg(code);
    return QString(reinterpret_cast<const QChar*>(buffer), n);
}

PCRE2_SPTR16 units(QStringView text) {
    // An empty view can carry a null pointer, so a static zero unit gives the library a real
    // address, while the length passed stays 0.
    static const char16_t empty = 0;
    return reinterpret_cast<PCRE2_SPTR16>(text.isEmpty() ? &empty : text.utf16());
}

} // namespace

struct Regex16::Data {
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;
    ~Data() {
        if (matchData)
            pcre2_match_data_free(matchData);
        if (code)
            pcre2_code_free(code);
    }
};

Regex16::~Regex16() = default;

std::unique_ptr<Regex16> Regex16::compile(const QString& pattern, bool caseless, bool multiline, QString* error) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    // Text may hold lone surrogates (a file read as ANSI never does, but an edited one can):
    // they are matched as characters that fit no class instead of failing the match.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseless)
        options |= PCRE2_CASELESS;
    if (multiline)
        options |= PCRE2_MULTILINE;
    int code = 0;
    PCRE2_SIZE offset = 0;
    // The length is passed explicitly, so the pattern needs no terminating zero and may itself
    // contain zero units.
    pcre2_code* compiled = pcre2_compile(units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), options, &code,
                                         &offset, context);
    pcre2_compile_context_free(context);
    if (!compiled) {
        if (error)
            *error = errorText(code) + QStringLiteral(" (%1)").arg(offset);
        return nullptr;
    }
    // Compiled to machine code where the library can; matching falls back to the interpreter
    // where it cannot.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    std::unique_ptr<Regex16> regex(new Regex16);
    regex->d = std::make_unique<Data>();
    regex->d->code = compiled;
    // The match data is sized from the compiled pattern, so it has room for all of the pattern's
    // capture groups.
    regex->d->matchData = pcre2_match_data_create_from_pattern(compiled, nullptr);
    return regex;
}

const Regex16* Regex16::cached(const QString& pattern, bool caseless, bool multiline, QString* error) {
    struct Entry {
        QString pattern;
        bool caseless = false;
        bool multiline = false;
        std::unique_ptr<Regex16> regex;
        QString error;
        bool filled = false;
    };
    thread_local Entry last;
    // One entry per thread: it is recompiled only when the pattern or either flag differs. A
    // failed compile is cached too, so repeating the same bad pattern returns null with the stored
    // error and no new attempt; alternating two patterns recompiles on every call.
    if (!last.filled || last.pattern != pattern || last.caseless != caseless || last.multiline != multiline) {
        last.pattern = pattern;
        last.caseless = caseless;
        last.multiline = multiline;
        last.error.clear();
        last.regex = compile(pattern, caseless, multiline, &last.error);
        last.filled = true;
    }
    if (!last.regex && error)
        *error = last.error;
    return last.regex.get();
}

int Regex16::captureCount() const {
    uint32_t count = 0;
    pcre2_pattern_info(d->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

int Regex16::match(QStringView text, qsizetype from, qsizetype* start, qsizetype* end, QString* error) const {
    // A start past the end is "no match" without asking the library; from == size is still tried,
    // so an empty match at the very end is found.
    if (from > text.size())
        return 0;
    const int rc = pcre2_match(d->code, units(text), static_cast<PCRE2_SIZE>(text.size()), static_cast<PCRE2_SIZE>(from),
                               0, d->matchData, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return 0;
    if (rc < 0) {
        if (error)
            *error = errorText(rc);
        return -1;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(d->matchData);
    *start = static_cast<qsizetype>(ovector[0]);
    *end = static_cast<qsizetype>(ovector[1]);
    if (*end < *start) // \K in a lookahead can do this; take the match as empty
        *end = *start;
    return 1;
}

qint64 Regex16::countMatches(QStringView text, QString* error) const {
    qint64 count = 0;
    qsizetype from = 0;
    // After an empty match the search resumes one unit further, or it would find the same empty
    // match forever. For example, "x*" on "ab" matches empty at 0, 1 and 2, counting 3, and stops
    // when from reaches 3.
    while (from <= text.size()) {
        qsizetype s = 0, e = 0;
        const int rc = match(text, from, &s, &e, error);
        if (rc < 0)
            return -1;
        if (rc == 0)
            break;
        ++count;
        from = e > s ? e : e + 1;
    }
    return count;
}

qint64 Regex16::substituteAll(QString& text, const QString& replacement, bool global, QString* error) const {
    // OVERFLOW_LENGTH makes a too-small buffer report the length it needs, and UNSET_EMPTY turns
    // references to unset groups into empty text instead of an error.
    const uint32_t options = (global ? PCRE2_SUBSTITUTE_GLOBAL : 0u) | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH |
                             PCRE2_SUBSTITUTE_UNSET_EMPTY;
    // The first guess is the text plus the replacement plus 64 units; only if that is too small is
    // it resized once to the reported length.
    std::vector<PCRE2_UCHAR16> out(static_cast<size_t>(text.size()) + static_cast<size_t>(replacement.size()) + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE outLength = out.size();
        const int rc = pcre2_substitute(d->code, units(text), static_cast<PCRE2_SIZE>(text.size()), 0, options,
                                        d->matchData, nullptr, units(replacement),
                                        static_cast<PCRE2_SIZE>(replacement.size()), out.data(), &outLength);
        if (rc == PCRE2_ERROR_NOMEMORY && attempt == 0) {
            out.resize(outLength); // the length it needs, with room for the terminating zero
            continue;
        }
        if (rc < 0) {
            if (error)
                *error = errorText(rc);
            return -1;
        }
        // rc is 0 when nothing matched; the text is then left as it is, and on success outLength
        // excludes the terminating zero.
        if (rc > 0)
            text = QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(outLength));
        return rc;
    }
    if (error)
        *error = QStringLiteral("out of memory");
    return -1;
}

} // namespace quorvex::engine
