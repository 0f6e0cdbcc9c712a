/*
 * Implements the list's find helpers and its duplicate index. The find helpers lower only ASCII
 * A–Z on both sides, so other letters must match exactly. PathIndex keys paths by full Unicode
 * case folding, so it treats more pairs of letters as equal than the search does.
 */
#include "filelist/ListSearch.h"

#include "encoding/EncodingDetection.h"

namespace quorvex::filelist {

namespace {

// Only A–Z move by 32 to a–z, so "É" and "é" stay different.
QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(static_cast<char16_t>(c.unicode() + 32));
    return out;
}

} // namespace

// Trimming comes first, so removing the wildcards can leave a blank that stays: " *.txt. " becomes
// "*.txt.", then ".txt.", then ".txt".
QString normaliseSearchText(const QString& answer) {
    QString text = answer.trimmed();
    text.remove(QLatin1Char('*'));
    text.remove(QLatin1Char('?'));
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

bool containsAsciiNoCase(const QString& entry, const QString& needle) {
    return asciiLower(entry).contains(asciiLower(needle));
}

// A negative start counts as 0, and a start past the end gives -1. An empty needle is contained in
// every entry, so it returns the start itself.
int findEntry(const QStringList& entries, int start, const QString& needle) {
    const QString lowered = asciiLower(needle);
    for (int i = std::max(0, start); i < entries.size(); ++i)
        if (asciiLower(entries.at(i)).contains(lowered)) return i;
    return -1;
}

// Duplicate entries collapse into one key.
PathIndex::PathIndex(const QStringList& entries, bool displayEncoding) {
    m_keys.reserve(entries.size());
    for (const QString& entry : entries) insert(encoding::StripEncodingPrefix(entry, displayEncoding));
}

bool PathIndex::contains(const QString& path) const { return m_keys.contains(keyOf(path)); }

void PathIndex::insert(const QString& path) { m_keys.insert(keyOf(path)); }

} // namespace quorvex::filelist
