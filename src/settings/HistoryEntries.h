#pragma once

#include "core/StyledText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvex::settings {

// The pair history as the History tab reads it from qx.cfg, and its one deleting writer.

inline constexpr const char* kPairHistoryKey = "conahradit_old";

// One "conahradit_old" line: the find and replace texts, each as a Base64 rich-text field.
struct PairEntry {
    QString value;        // everything after "conahradit_old=", as it stands in the file
    QString findField;    // before the first ","; empty when the value has none
    QString replaceField; // after it (the whole value when there is no ",")
    bool operator==(const PairEntry&) const = default;
};

PairEntry splitPairValue(const QString& value);

// The pair entries of the file's lines, oldest first (the key compared exactly).
QList<PairEntry> pairEntries(const QStringList& lines);

// A field as rich text; nothing when it is no valid Base64. An empty field is an empty text.
std::optional<StyledText> decodePairField(const QString& field);

// Drops the pair entry at `index` (0 = the oldest) when it still is `expectedValue`: the other
// lines stay in order, the remaining history lines go behind them. An entry that is gone or
// differs (the file was changed meanwhile, e.g. by another running copy) drops nothing.
enum class DeleteResult { Deleted, EntryChanged, Failed };
DeleteResult deletePairEntry(const QString& path, int index, const QString& expectedValue);

} // namespace quorvex::settings
