/*
 * Renames file names by rule: the find text is either plain or holds "?" for any one unit, and it
 * is replaced in every place, or in the first place only. In the replacement, numbering tags such
 * as "<007>" are filled from counters that advance once for each renamed file. ChangeName is the
 * step for one file. It counts the matches in the name part, fills the tags, replaces, rejoins the
 * folder part and checks the new name. Plain matching folds case with toUpper, while wildcard
 * matching lowers ASCII letters only.
 */
#include "filenames/NameRules.h"

#include <limits>

namespace quorvex::filenames {

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QChar asciiLower(QChar c) { return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c; }

// The length of the tag starting at `at` ("<", optional "-", digits, ">"), or 0.
qsizetype tagLength(const QString& text, qsizetype at) {
    // "<007>" gives 5, and "<-3>" gives 4. "<>", "<->" and "<a>" give 0.
    if (at >= text.size() || text.at(at) != u'<') return 0;
    qsizetype i = at + 1;
    if (i < text.size() && text.at(i) == u'-') ++i;
    const qsizetype digitsFrom = i;
    while (i < text.size() && isAsciiDigit(text.at(i))) ++i;
    if (i == digitsFrom || i >= text.size() || text.at(i) != u'>') return 0;
    return i - at + 1;
}

// Without "?": each UTF-16 unit compared on its own, by its upper case when case is ignored.
bool plainMatchAt(const QString& find, const QString& name, qsizetype at, bool ignoreCase) {
    // Each unit is compared alone, so a letter outside the BMP is not case-folded here.
    if (at + find.size() > name.size()) return false;
    for (qsizetype k = 0; k < find.size(); ++k) {
        const QChar a = find.at(k);
        const QChar b = name.at(at + k);
        if (a == b) continue;
        if (!ignoreCase || a.toUpper() != b.toUpper()) return false;
    }
    return true;
}

bool wildcardMatchAt0(const QString& pattern, const QString& text, qsizetype at, bool ignoreCase) {
    // The negative check covers WildcardMatchAt, whose 1-based position 0 becomes -1.
    if (at < 0 || at + pattern.size() > text.size()) return false;
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        const QChar p = pattern.at(k);
        if (p == u'?') continue;
        const QChar t = text.at(at + k);
        if (ignoreCase ? asciiLower(p) != asciiLower(t) : p != t) return false;
    }
    return true;
}

// Left-to-right, non-overlapping occurrences under one match rule.
template <typename Match>
QString replaceAll(const QString& name, qsizetype patternSize, const QString& replacement, bool all, Match match) {
    // Matches never overlap: after a replacement the scan resumes past the matched text. "aaa"
    // with find "aa" and a replacement "X" gives "Xa". When nothing matched, copied is still 0 and
    // the name is returned unchanged.
    if (patternSize == 0) return name;
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i + patternSize <= name.size()) {
        if (match(i)) {
            out += QStringView(name).mid(copied, i - copied);
            out += replacement;
            i += patternSize;
            copied = i;
            if (!all) break;
        } else {
            ++i;
        }
    }
    if (copied == 0) return name;
    out += QStringView(name).mid(copied);
    return out;
}

template <typename Match>
qint64 countAll(const QString& name, qsizetype patternSize, bool all, Match match) {
    // When `all` is false, the result is 0 or 1.
    if (patternSize == 0) return 0;
    qint64 n = 0;
    qsizetype i = 0;
    while (i + patternSize <= name.size()) {
        if (match(i)) {
            ++n;
            if (!all) break;
            i += patternSize;
        } else {
            ++i;
        }
    }
    return n;
}

} // namespace

// "<007>" gives padding 3 and value 7, while "<-05>" gives padding 2 and value -5. When a number
// has too many digits for 64 bits, toLongLong fails, and the value is clamped to the smallest or
// largest qint64 by its sign.
QList<TCounter> BuildCounters(const QString& replacement) {
    QList<TCounter> counters;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const qsizetype length = tagLength(replacement, i);
        if (length == 0) continue;
        TCounter c;
        c.Tag = replacement.mid(i, length);
        const QStringView number = QStringView(c.Tag).mid(1, length - 2);
        const bool negative = number.startsWith(u'-');
        c.PaddingLength = int(number.size() - (negative ? 1 : 0));
        bool ok = false;
        c.CurrentValue = number.toLongLong(&ok);
        if (!ok) c.CurrentValue = negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        counters.append(c);
        // Jumping past the tag keeps its digits from being scanned again.
        i += length - 1;
    }
    return counters;
}

QString FormatCounter(qint64 value, int padding) {
    const bool negative = value < 0;
    // The magnitude as unsigned, so that the smallest 64-bit number has one too.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    // The padding counts digits only, and the sign goes in front: -5 with padding 2 gives "-05".
    // 123 with padding 2 stays "123".
    if (digits.size() < padding) digits.prepend(QString(padding - digits.size(), u'0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

// The counters are updated in place, so the caller keeps them from file to file.
QString ApplyNumbering(const QString& replacement, QList<TCounter>& counters) {
    QString text = replacement;
    for (TCounter& c : counters) {
        // replace() fills every copy of a tag, so a tag repeated in the replacement takes the
        // value of the first counter with that text.
        text.replace(c.Tag, FormatCounter(c.CurrentValue, c.PaddingLength));
        // The counter stops at the largest qint64 rather than overflowing.
        if (c.CurrentValue < std::numeric_limits<qint64>::max()) ++c.CurrentValue;
    }
    return text;
}

bool WildcardMatchAt(const QString& pattern, const QString& text, int position) {
    // The position is 1-based, and this check is always case-sensitive.
    return wildcardMatchAt0(pattern, text, qsizetype(position) - 1, false);
}

QString WildcardReplace(const QString& name, const QString& pattern, const QString& replacement, ReplaceFlags flags) {
    return replaceAll(name, pattern.size(), replacement, flags.all,
                      [&](qsizetype i) { return wildcardMatchAt0(pattern, name, i, flags.ignoreCase); });
}

qint64 WildcardCount(const QString& pattern, const QString& name, bool ignoreCase) {
    // All non-overlapping occurrences are counted, whatever the rule's once setting.
    return countAll(name, pattern.size(), true, [&](qsizetype i) { return wildcardMatchAt0(pattern, name, i, ignoreCase); });
}

// Only "/" counts as a separator. Without one, lastIndexOf gives -1, so the whole path is the name
// and the folder part is "".
QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString FolderPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

qint64 MatchCount(const NameRule& rule, const QString& name) {
    const bool ignoreCase = !rule.caseSensitive;
    qint64 n = 0;
    if (rule.wildcard())
        n = countAll(name, rule.find.size(), !rule.onlyOnce,
                     [&](qsizetype i) { return wildcardMatchAt0(rule.find, name, i, ignoreCase); });
    else
        n = countAll(name, rule.find.size(), !rule.onlyOnce,
                     [&](qsizetype i) { return plainMatchAt(rule.find, name, i, ignoreCase); });
    return n;
}

QString ReplaceInName(const QString& name, const NameRule& rule, const QString& replacement) {
    if (rule.wildcard()) return WildcardReplace(name, rule.find, replacement, rule.flags());
    const bool ignoreCase = !rule.caseSensitive;
    return replaceAll(name, rule.find.size(), replacement, !rule.onlyOnce,
                      [&](qsizetype i) { return plainMatchAt(rule.find, name, i, ignoreCase); });
}

// A file without a match returns before ApplyNumbering, so the counters advance only for files
// that change.
NameChange ChangeName(const NameRule& rule, const QString& path, QList<TCounter>& counters) {
    NameChange change;
    const QString name = FileNamePart(path);
    change.matches = MatchCount(rule, name);
    if (change.matches == 0) {
        change.newName = name;
        change.newPath = path;
        return change;
    }
    // The counters advance once per file, however many matches the name holds.
    change.newName = ReplaceInName(name, rule, ApplyNumbering(rule.replace, counters));
    change.newPath = FolderPart(path) + change.newName;
    change.safe = IsSafeFileName(change.newName);
    return change;
}

// This rejects names that would leave the folder or be cut short: an empty name, "." or "..", a
// "/" or a NUL.
bool IsSafeFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// "?" is allowed here because it is the wildcard. "<" and ">" are rejected.
bool FindTextInvalid(const QString& text) {
    for (const QChar c : text)
        if (QStringView(u"\\/:*\"<>|").contains(c)) return true;
    return false;
}

// "?" is rejected, and "<" passes only as the start of a numbering tag. ">" is not in the list, so
// a lone ">" passes.
bool ReplaceTextInvalid(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (QStringView(u"\\/:*?\"|").contains(c)) return true;
        if (c == u'<' && tagLength(text, i) == 0) return true;
    }
    return false;
}

} // namespace quorvex::filenames
