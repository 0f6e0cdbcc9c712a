#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace quorvex::settings {

// How a key's value is written and read.
enum class ValueForm {
    Bool,          // TRUE / FALSE
    BoolTrueOnly,  // only TRUE does something when read
    BoolFalseOnly, // only FALSE does something when read
    Int,           // decimal number
    Text,          // the text as it stands
    Base64,        // UTF-8 bytes in Base64
    Base64Pair,    // two Base64 texts joined by ","
    Rich,          // two rich texts (RTF in Base64) joined by ","
    Colour,        // a colour's standard name or "$" and eight hex digits
    Switches,      // "whatToSave": one "1"/"0" per save group
};

// When loading applies a key: during the main window's creation, or once all windows exist.
enum class LoadPass { First, Second };

struct SettingKey {
    QString name;  // as written
    int group;     // save group 1..7; 0: written at every save
    ValueForm form;
    LoadPass pass;
};

// Every key a full save writes, in the order it writes them.
const QList<SettingKey>& settingKeys();

// The key of that name (compared without case), or nullptr. "kodovani" is read as "kodovani_out".
const SettingKey* findSettingKey(QStringView name);

inline constexpr int kSaveGroupCount = 7;

} // namespace quorvex::settings
