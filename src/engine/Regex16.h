#pragma once

#include <QString>
#include <QStringView>

#include <memory>

namespace quorvex::engine {

// A regular expression over UTF-16 text (PCRE2's 16-bit library). Texts use CR LF line breaks,
// so any of CR, LF and CR LF ends a line: "." does not take the CR of a line break and "$"
// stands before it.
class Regex16 {
public:
    // Compiles `pattern`; on failure returns null and sets *error to the library's message with
    // the offset it names.
    static std::unique_ptr<Regex16> compile(const QString& pattern, bool caseless, bool multiline, QString* error);
    // The same, kept for the calling thread: a run applies one pattern to every file, so it is
    // compiled once. Valid until the thread asks for another pattern.
    static const Regex16* cached(const QString& pattern, bool caseless, bool multiline, QString* error);
    ~Regex16();
    Regex16(const Regex16&) = delete;
    Regex16& operator=(const Regex16&) = delete;

    // The number of capturing groups.
    int captureCount() const;

    // The next match at or after `from`: returns 1 with [*start, *end), 0 for none, or -1 with
    // *error set (for example the match limit was reached).
    int match(QStringView text, qsizetype from, qsizetype* start, qsizetype* end, QString* error) const;

    // Every match in `text` (or only the first, without `global`) replaced by `replacement`,
    // where "$1", "${name}" and "$$" refer to groups as the library defines them. Returns the
    // number of matches, or -1 with *error set (the text is then left as it was).
    qint64 substituteAll(QString& text, const QString& replacement, bool global, QString* error) const;

    // All matches, counted as a global replacement would see them; -1 with *error on failure.
    qint64 countMatches(QStringView text, QString* error) const;

private:
    Regex16() = default;
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace quorvex::engine
