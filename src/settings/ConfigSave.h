#pragma once

#include "settings/SettingKeys.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

namespace quorvex::settings {

using SaveGroups = std::array<bool, kSaveGroupCount>; // group n at index n - 1

// "whatToSave": "1" or "0" for each group.
QString whatToSave(const SaveGroups& groups);
// Applies a "whatToSave" value: position n sets group n; positions beyond the groups are ignored.
void applyWhatToSave(const QString& value, SaveGroups& groups);

// What a save writes: the value of every key as it is written (a key left out is not written,
// which is how "conahradit", "specdef" and the file-name texts follow their conditions).
struct SaveValues {
    SaveGroups groups{true, true, true, true, true, true, true};
    QHash<QString, QString> values; // key as the table writes it
};

// The whole new file: header, the keys of the checked groups in table order (zoom keys only when
// not 100), "update_check", "whatToSave", then the preserved lines; every line ends in CR LF.
QString buildConfigText(const SaveValues& save, const QStringList& preserved);

// The full save: carries the history and upload lines over from the old file (nothing when it
// cannot be read) and replaces the file. False with the reason when it cannot be written.
bool saveConfig(const QString& path, const SaveValues& save, QString* errorText = nullptr);

// How values are written.
inline QString boolValue(bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

} // namespace quorvex::settings
