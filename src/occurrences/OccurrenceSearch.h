#pragma once

#include "core/LocalText.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <utility>

namespace quorvex::occurrences {

// What one occurrence search looks for and how much of the surroundings it cuts out. The window
// fills it from the tab and the settings window when a search starts.
struct OccurrenceOptions {
    QString searchText;          // as the box holds it, line breaks CR LF
    QString eol = QStringLiteral("\r\n"); // what the search text's line breaks stand for
    bool caseSensitive = true;
    bool readUtf8N = false;      // read every file as UTF-8 without BOM instead of detecting
    int before = 60;             // context before a find, in characters or lines
    bool beforeInLines = false;
    int after = 60;
    bool afterInLines = false;
    QString cutBefore;
    QString cutAfter;
    int limit = 2000;            // finds of one search
    bool onlyFirst = false;      // at most one find per file
};

// The line breaks of the line-break list, by index: LF, CR LF, CR, RS, LF CR, NL.
QString eolOfIndex(int index);

// The search text as the files must hold it: every CR LF replaced by `eol`.
QString convertedSearchText(const QString& text, const QString& eol);

// Only A-Z become a-z; every other character keeps its case.
QString asciiLower(QStringView text);

// One find inside one text, all positions 0-based into that text.
struct TextFind {
    qsizetype pos = 0;        // the find
    int line = 1;             // 1-based line and column of the find
    int col = 1;
    qsizetype contextStart = 0; // [contextStart, contextEnd) is the context cut out
    qsizetype contextEnd = 0;
};

// The rules that find the search text in one file's text and cut out its surroundings. The
// text is never copied: the finds move along by offsets, and a later find never reaches back
// before the end of the previous one.
class OccurrenceMatcher {
public:
    explicit OccurrenceMatcher(const OccurrenceOptions& options);

    const QString& needle() const { return m_needle; }
    bool usable() const { return !m_needle.isEmpty(); }

    // Calls `found` for each find in `text`, in order, until it returns false, `maxFinds` finds
    // were reported, or the text has no more. `keepGoing` is asked before each find (pause and
    // stop); false ends the text. Returns the number of finds.
    int search(QStringView text, int maxFinds, const std::function<bool(const TextFind&)>& found,
               const std::function<bool()>& keepGoing = {}) const;

    // The context of a find at y, where the search went on from `base` (the end of the previous
    // find): [first, second).
    std::pair<qsizetype, qsizetype> context(QStringView text, qsizetype base, qsizetype y) const;

    const OccurrenceOptions& options() const { return m_options; }

private:
    qsizetype contextStart(QStringView text, qsizetype base, qsizetype y) const;
    qsizetype contextEnd(QStringView text, qsizetype y) const;

    OccurrenceOptions m_options;
    QString m_needle;      // converted search text
    QString m_lowerNeedle; // its ASCII-lower-cased form
};

// The context as a row shows it: trailing blanks and control characters removed.
QString trimmedContext(QStringView context);

// One row of the grid.
struct OccurrenceRow {
    QString path;
    QString position; // line + "," + column
    QString context;
    int findPos = 0;  // 1-based position of the find inside the context, 0: none
    bool operator==(const OccurrenceRow&) const = default;
};

// The texts of a search's end.
LocalText occurrenceSummary(int finds, int filesWithFind); // "Celkem 3 nálezů v 2 souborech"
LocalText doneLogText(int finds);                          // "hotovo (3 nálezů)"
// The message about files that could not be decoded; `readUtf8N` picks the hint.
LocalText unreadableFilesMessage(const QString& unreadable, bool readUtf8N);

} // namespace quorvex::occurrences
