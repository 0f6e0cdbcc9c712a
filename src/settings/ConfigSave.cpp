/*
 * Builds the full save of the config file and writes it under the file's lock. whatToSave and
 * applyWhatToSave turn the group switches into a "1"/"0" string and back. buildConfigText walks
 * the key table in order and emits the keys of checked groups. saveConfig reads the old file only
 * to carry its preserved lines over, then replaces the whole file.
 */
#include "settings/ConfigSave.h"

#include "settings/ConfigFile.h"

namespace quorvex::settings {

QString whatToSave(const SaveGroups& groups) {
    QString text;
    for (bool on : groups) text += on ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void applyWhatToSave(const QString& value, SaveGroups& groups) {
    // A shorter value leaves the later groups as they were; any character other than '1' clears
    // its group.
    for (qsizetype i = 0; i < value.size() && i < qsizetype(groups.size()); ++i)
        groups[size_t(i)] = value.at(i) == QLatin1Char('1');
}

QString buildConfigText(const SaveValues& save, const QStringList& preserved) {
    const QString crlf = QStringLiteral("\r\n");
    QString text = configHeader() + crlf;
    for (const SettingKey& key : settingKeys()) {
        // Group-0 keys have no switch of their own; update_check and whatToSave are appended after
        // the loop.
        if (key.group == 0) continue;
        if (!save.groups[size_t(key.group - 1)]) continue;
        const auto it = save.values.constFind(key.name);
        if (it == save.values.cend()) continue;
        // Zoom group: the value "100" is left out, so only zooms other than 100 are stored.
        if (key.group == 6 && it.value() == QLatin1String("100")) continue;
        text += key.name + QLatin1Char('=') + it.value() + crlf;
    }
    text += QStringLiteral("update_check=") + save.values.value(QStringLiteral("update_check"), boolValue(true)) + crlf;
    text += QStringLiteral("whatToSave=") + whatToSave(save.groups) + crlf;
    for (const QString& line : preserved) text += line + crlf;
    return text;
}

bool saveConfig(const QString& path, const SaveValues& save, QString* errorText) {
    const ConfigLock lock(path);
    if (!lock.isLocked()) {
        if (errorText) *errorText = lock.errorText();
        return false;
    }
    const ConfigText old = readConfigText(path);
    // A missing or unreadable old file gives no preserved lines, and the save still goes ahead.
    const QStringList preserved = old.state == ConfigText::State::Read ? preservedLines(old.lines) : QStringList();
    return writeConfigText(path, buildConfigText(save, preserved), errorText);
}

} // namespace quorvex::settings
