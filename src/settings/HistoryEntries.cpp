/*
 * Reads the pair-history lines of the config file and deletes one of them. pairEntries picks the
 * lines whose key matches exactly and splits each value at its first comma. deletePairEntry counts
 * the same lines the same way, so an index taken from pairEntries addresses the same line. It also
 * checks that the line still holds the value that was shown before dropping it.
 */
#include "settings/HistoryEntries.h"

#include "core/Base64Text.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"

namespace quorvex::settings {

namespace {

QString pairKey() { return QLatin1String(kPairHistoryKey); }

} // namespace

PairEntry splitPairValue(const QString& value) {
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    // Without a comma the whole value becomes the replace field and the find field is empty.
    if (comma < 0) return {value, QString(), value};
    return {value, value.left(comma), value.mid(comma + 1)};
}

QList<PairEntry> pairEntries(const QStringList& lines) {
    const QString key = pairKey();
    QList<PairEntry> entries;
    for (const QString& line : lines)
        if (exactKey(line) == key) entries.append(splitPairValue(line.mid(key.size() + 1)));
    return entries;
}

std::optional<StyledText> decodePairField(const QString& field) {
    // A field of blanks alone is an empty text rather than invalid Base64.
    if (field.trimmed().isEmpty()) return StyledText{};
    return tryBase64ToStyledText(field);
}

DeleteResult deletePairEntry(const QString& path, int index, const QString& expectedValue) {
    const QString key = pairKey();
    const QString expectedLine = key + QLatin1Char('=') + expectedValue;
    const RewriteResult result = rewriteConfigIf(path, [&](const QStringList* lines) -> std::optional<QString> {
        // No file means nothing to delete; this reaches the caller as EntryChanged.
        if (lines == nullptr) return std::nullopt;
        QString others, history;
        int seen = 0;
        bool dropped = false;
        for (const QString& line : *lines) {
            if (exactKey(line) != key) {
                others += line + QStringLiteral("\r\n");
                continue;
            }
            if (seen++ == index) {
                // Only the entry the user was shown goes; anything else there means the file
                // changed behind the grid's back.
                if (line != expectedLine) return std::nullopt;
                dropped = true;
                continue;
            }
            history += line + QStringLiteral("\r\n");
        }
        // An index past the last entry drops nothing and leaves the file unwritten.
        if (!dropped) return std::nullopt;
        // The remaining history lines move behind all other lines.
        return others + history;
    });
    switch (result) {
    case RewriteResult::Written: return DeleteResult::Deleted;
    case RewriteResult::Unchanged: return DeleteResult::EntryChanged;
    case RewriteResult::Failed: break;
    }
    return DeleteResult::Failed;
}

} // namespace quorvex::settings
