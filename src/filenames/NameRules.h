#pragma once

#include <QList>
#include <QString>

// The rules of the file-name tool: the numbering tags of the replacement text, the "?" wildcard
// of the find text, and the new name of one path. The preview and the rename both use them, so
// that the preview shows exactly the names the rename gives.
namespace quorvex::filenames {

// One numbering tag of the replacement text, such as <002> or <-3>.
struct TCounter {
    QString Tag;             // the tag's exact text, "<002>"
    qint64 CurrentValue = 0; // the number the tag stands for next
    int PaddingLength = 1;   // digits written in the tag, the "-" not counted
};

// Every tag of the replacement text, in order of appearance. A number too large for 64 bits
// stays at the largest one.
QList<TCounter> BuildCounters(const QString& replacement);

// The replacement text with each tag's text replaced by its formatted value; then every counter
// goes one up (and stays at the top instead of overflowing).
QString ApplyNumbering(const QString& replacement, QList<TCounter>& counters);

// A number with at least `padding` digits; a negative one is "-" and the padded digits.
QString FormatCounter(qint64 value, int padding);

struct ReplaceFlags {
    bool all = true;         // every occurrence, not only the first
    bool ignoreCase = false;
};

// The pattern ("?" for any one character) fits `text` at the 1-based `position`.
bool WildcardMatchAt(const QString& pattern, const QString& text, int position);
// Matches of the pattern, left to right and not overlapping, replaced; with ignoreCase only
// A-Z fold. An empty pattern leaves the name as it is.
QString WildcardReplace(const QString& name, const QString& pattern, const QString& replacement, ReplaceFlags flags);
// How many matches WildcardReplace would replace with `all` set.
qint64 WildcardCount(const QString& pattern, const QString& name, bool ignoreCase);

// The inputs of the tab.
struct NameRule {
    QString find;
    QString replace;
    bool caseSensitive = true; // "rozlišuj A/a"
    bool onlyOnce = false;     // "jen jednou"

    bool wildcard() const { return find.contains(QLatin1Char('?')); }
    ReplaceFlags flags() const { return {!onlyOnce, !caseSensitive}; }
};

// The file name of a path (after the last "/") and its folder part with the trailing "/".
QString FileNamePart(const QString& path);
QString FolderPart(const QString& path);

// Occurrences of the find text in a file name as the rule finds them; at most 1 with "jen
// jednou". Without "?" and with case ignored, letters compare by their upper case one UTF-16
// unit at a time, so that no letter turns into two ("ß" never matches "SS").
qint64 MatchCount(const NameRule& rule, const QString& name);

// The name with the find text replaced by `replacement` (the numbered replacement text).
QString ReplaceInName(const QString& name, const NameRule& rule, const QString& replacement);

// What the rule makes of one path.
struct NameChange {
    qint64 matches = 0;
    QString newName; // the old name when nothing matched
    QString newPath; // folder part unchanged + new name
    bool safe = true; // false: the new name would leave the folder or name no file
};

// The new name of one path. The counters advance only when the name holds the find text, as the
// rename does, so that the preview shows the numbers the rename gives.
NameChange ChangeName(const NameRule& rule, const QString& path, QList<TCounter>& counters);

// A name that stays a file of the same folder: not empty, not "." or "..", no "/" and no NUL.
bool IsSafeFileName(const QString& name);

// The input checks that colour the boxes (advice only).
bool FindTextInvalid(const QString& text);
bool ReplaceTextInvalid(const QString& text);

} // namespace quorvex::filenames
