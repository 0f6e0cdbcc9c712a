/*
 * Holds two matchers built on one glob routine that compares case-folded characters. NameMask
 * serves the folder browser: it splits the mask at ";", keeps exclusions apart, and treats a
 * pattern ending in ".*" as also taking names without a dot. Bracket sets are off for it.
 * entryMatches serves marking: it matches the whole mask against an entry with bracket sets on.
 * folderShows adds the browser's rules on hidden and system files before asking the mask.
 */
#include "filelist/Wildcard.h"

#include "platform/HiddenFile.h"

#include <QFileInfo>

namespace quorvex::filelist {

namespace {

QChar folded(QChar c) { return c.toCaseFolded(); }

// One element of a pattern: a literal, "?", "*" or a bracketed set.
struct SetSpan {
    bool valid = false;
    qsizetype end = 0; // index just after "]"
};

// "]" straight after "[" or "[!" is a member, so "[]a]" is one set that ends at the last "]". With
// no closing "]" the span is invalid, and the caller then matches "[" literally.
SetSpan setAt(const QString& pattern, qsizetype at) {
    qsizetype i = at + 1;
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('!')) ++i;
    if (i < pattern.size() && pattern.at(i) == QLatin1Char(']')) ++i; // "]" first is a member
    while (i < pattern.size() && pattern.at(i) != QLatin1Char(']')) ++i;
    if (i >= pattern.size()) return {};
    return {true, i + 1};
}

// `end` comes from setAt, so the "]" at close is known to exist.
bool inSet(const QString& pattern, qsizetype open, qsizetype end, QChar c) {
    qsizetype i = open + 1;
    const bool negate = pattern.at(i) == QLatin1Char('!');
    if (negate) ++i;
    const qsizetype close = end - 1; // index of "]"
    const QChar f = folded(c);
    bool found = false;
    while (i < close) {
        const QChar from = pattern.at(i);
        // A range needs a character between "-" and the "]", so "[a-]" holds "a" and "-" as plain
        // members. "[A-C]" takes 'b', because the folded 'b' lies between the folded ends.
        if (i + 2 < close && pattern.at(i + 1) == QLatin1Char('-')) {
            const QChar to = pattern.at(i + 2);
            if ((f >= folded(from) && f <= folded(to)) || (c >= from && c <= to)) found = true;
            i += 3;
        } else {
            if (folded(from) == f) found = true;
            ++i;
        }
    }
    return found != negate;
}

// Iterative glob with back-tracking to the last "*"; `sets` turns on the bracket syntax.
bool globMatch(const QString& pattern, const QString& text, bool sets) {
    // starP is the last "*" seen, and starT is how far into the text it currently reaches. On
    // "a*c" against "abc", "*" first takes nothing, 'c' fails on 'b', and the star takes 'b', so
    // 'c' matches 'c'.
    qsizetype p = 0, t = 0;
    qsizetype starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar pc = pattern.at(p);
            if (pc == QLatin1Char('*')) {
                starP = p++;
                starT = t;
                continue;
            }
            if (pc == QLatin1Char('?')) {
                ++p;
                ++t;
                continue;
            }
            if (sets && pc == QLatin1Char('[')) {
                const SetSpan span = setAt(pattern, p);
                if (span.valid) {
                    if (inSet(pattern, p, span.end, text.at(t))) {
                        p = span.end;
                        ++t;
                        continue;
                    }
                } else if (folded(text.at(t)) == folded(pc)) {
                    ++p;
                    ++t;
                    continue;
                }
            } else if (folded(text.at(t)) == folded(pc)) {
                ++p;
                ++t;
                continue;
            }
        }
        // With no earlier "*" to stretch, a mismatch fails the whole match. Otherwise the star
        // absorbs one more character and matching resumes after it.
        if (starP < 0) return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) ++p;
    return p == pattern.size();
}

} // namespace

// Empty parts, a bare "!" and "!/" add nothing. An empty mask therefore has no patterns and no
// exclusions, and it matches no file.
NameMask::NameMask(const QString& mask) : m_text(mask) {
    for (const QString& part : mask.split(QLatin1Char(';'))) {
        const QString pattern = part.trimmed();
        if (pattern.isEmpty()) continue;
        if (!pattern.startsWith(QLatin1Char('!'))) {
            m_patterns.append(pattern);
            continue;
        }
        QString excluded = pattern.mid(1).trimmed();
        const bool folder = excluded.endsWith(QLatin1Char('/'));
        while (excluded.endsWith(QLatin1Char('/'))) excluded.chop(1);
        if (excluded.isEmpty()) continue;
        (folder ? m_excludedFolders : m_excludedFiles).append(excluded);
    }
    // A mask takes every file only when it has exclusions and no positive pattern.
    m_takesAll = m_patterns.isEmpty() && !(m_excludedFiles.isEmpty() && m_excludedFolders.isEmpty());
}

namespace {

// "*.*" against "README" fails the plain match because it needs a dot. As "README" has no dot, "*"
// is tried and matches. This same rule applies to exclusions and to folder names.
bool anyMatches(const QStringList& patterns, const QString& fileName) {
    for (const QString& pattern : patterns) {
        if (globMatch(pattern, fileName, false)) return true;
        // "name.*" also stands for "name" without an extension.
        if (pattern.endsWith(QLatin1String(".*")) && !fileName.contains(QLatin1Char('.')) &&
            globMatch(pattern.left(pattern.size() - 2), fileName, false))
            return true;
    }
    return false;
}

} // namespace

bool NameMask::matches(const QString& fileName) const {
    if (!m_takesAll && !anyMatches(m_patterns, fileName)) return false;
    return !anyMatches(m_excludedFiles, fileName);
}

bool NameMask::excludesFolder(const QString& folderName) const { return anyMatches(m_excludedFolders, folderName); }

// Folders and entries that no longer exist never show, whatever the mask.
bool folderShows(const QFileInfo& entry, const NameMask& mask) {
    if (entry.isDir() || !entry.exists()) return false;
    const QString name = entry.fileName();
    if (platform::isHiddenName(name) || platform::isSystemPath(entry.filePath())) return false;
    return mask.matches(name);
}

// The mask is the pattern and the entry is the text, and bracket sets are on.
bool entryMatches(const QString& entry, const QString& mask) { return globMatch(mask, entry, true); }

} // namespace quorvex::filelist
