#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace quorvex::filelist {

// The answer of the find question made into the search text: blanks trimmed, every "*" and
// "?" removed, trailing dots removed.
QString normaliseSearchText(const QString& answer);

// Whether the entry contains the search text, ASCII letters compared without regard to case.
bool containsAsciiNoCase(const QString& entry, const QString& needle);

// The first entry from `start` on that contains the search text, or -1.
int findEntry(const QStringList& entries, int start, const QString& needle);

// The duplicate rule: a path is listed when some entry's path (encoding prefix removed) equals
// it without regard to letter case. The index holds the listed paths for quick look-up.
class PathIndex {
public:
    PathIndex() = default;
    PathIndex(const QStringList& entries, bool displayEncoding);

    bool contains(const QString& path) const;
    void insert(const QString& path);
    bool isEmpty() const { return m_keys.isEmpty(); }

private:
    static QString keyOf(const QString& path) { return path.toCaseFolded(); }
    QSet<QString> m_keys;
};

} // namespace quorvex::filelist
