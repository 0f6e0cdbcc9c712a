#pragma once

#include <QString>
#include <QStringList>

class QFileInfo;

namespace quorvex::filelist {

// The folder browser's file mask: patterns separated by ";", each with "*" (any run of
// characters) and "?" (any one character); letters compare without regard to case. A name
// matches the mask when it matches any of its patterns. As with the system's own file search, a
// pattern ending in ".*" also takes names without any dot, so the default "*.*" shows every file.
// A pattern starting with "!" leaves out what it matches: "!*.min.js" leaves out files,
// "!vendor/" (ending in "/") leaves out folders of that name wherever a walk meets them. A mask
// of exclusions only takes every other file.
class NameMask {
public:
    explicit NameMask(const QString& mask = QStringLiteral("*.*"));

    bool matches(const QString& fileName) const;
    // A folder of this name is not walked.
    bool excludesFolder(const QString& folderName) const;
    bool hasFolderExclusions() const { return !m_excludedFolders.isEmpty(); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    QStringList m_patterns;
    QStringList m_excludedFiles;
    QStringList m_excludedFolders;
    bool m_takesAll = false; // exclusions only
};

// Whether a folder shows this entry (and every add from a folder takes it): a file, not hidden
// (nothing is a system file here), its name under the mask.
bool folderShows(const QFileInfo& entry, const NameMask& mask);

// The mark/unmark mask, matched against a whole list entry: "*" (any run, separators
// included), "?" (any one character), "[abc]" and "[a-z]" (one character of the set; "[!...]"
// for one character outside it); ";" is an ordinary character, letters compare without regard
// to case. A "[" without its closing "]" stands for itself.
bool entryMatches(const QString& entry, const QString& mask);

} // namespace quorvex::filelist
