/*
 * Turns the lines of qx.cfg into a LoadedConfig in one pass. Each line is parsed and looked up in
 * the key table. It is then handled as a special key ("lang", "panelload", "update_check",
 * "memozoom"), deferred to the pending list for the second pass, converted by the key's value form
 * into a LoadedSetting, or dropped. Number keys that fail parseWholeNumber become BadNumberLine
 * entries instead of settings.
 */
#include "settings/ConfigLoad.h"

#include "core/Base64Text.h"
#include "settings/ConfigFile.h"
#include "settings/SettingKeys.h"

namespace quorvex::settings {

namespace {

bool isPendingKey(const QString& key, const SettingKey* known) {
    // Upload and "winscp_" keys are deferred even when the key table does not know them.
    if (key.startsWith(QLatin1String("upload_")) || key.startsWith(QLatin1String("winscp_"))) return true;
    return known != nullptr && known->pass == LoadPass::Second && key != QLatin1String("lang") &&
           key != QLatin1String("panelload");
}

bool isUseknout(const QString& key) {
    return key == QLatin1String("vyskyt_oblast_pred_useknout") || key == QLatin1String("vyskyt_oblast_za_useknout");
}

QString shownValue(const QString& value) {
    if (value.size() <= kBadNumberShown) return value;
    qsizetype cut = kBadNumberShown;
    // With 200 characters and a high surrogate at index 199, the cut moves to 199, so no lone
    // surrogate is logged.
    if (value.at(cut - 1).isHighSurrogate()) --cut; // never half a character
    return value.left(cut) + QStringLiteral("...");
}

} // namespace

std::optional<int> parseWholeNumber(const QString& text) {
    bool ok = false;
    // Values outside the int range fail toInt and give nothing, as do "1.5" and an empty text.
    const int n = trimBlanks(text).toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<int> pendingNumber(const PendingSetting& pending) { return parseWholeNumber(pending.value); }

LoadedConfig loadConfigLines(const QStringList& lines) {
    LoadedConfig config;
    int lineNumber = 0;
    for (const QString& raw : lines) {
        // Counted before any skip, so a bad number's line number matches the file, header and
        // blank lines included.
        ++lineNumber;
        const ConfigLine line = parseConfigLine(raw);
        if (line.key.isEmpty() || line.key == QLatin1String("conahradit_old")) continue;
        const SettingKey* known = findSettingKey(line.key);

        if (line.key == QLatin1String("lang")) {
            config.language = line.lowerValue;
            continue;
        }
        if (line.key == QLatin1String("panelload")) {
            // Only "true" counts; a later "false" does not reset an earlier one.
            if (line.lowerValue == QLatin1String("true")) config.openBrowser = true;
            continue;
        }
        if (isPendingKey(line.key, known)) {
            if (known != nullptr && known->form == ValueForm::Int && !parseWholeNumber(line.value)) {
                config.badNumbers.append({lineNumber, line.key, shownValue(line.value)});
                continue;
            }
            QString value = line.value;
            // An empty useknout value stays empty instead of going through the decoder.
            if (isUseknout(line.key) && !value.isEmpty()) value = base64_decode_utf8(value);
            config.pending.append({line.key, value});
            continue;
        }
        if (known == nullptr) continue;

        LoadedSetting setting;
        setting.key = known->name;
        switch (known->form) {
        case ValueForm::Bool:
        case ValueForm::BoolTrueOnly:
        case ValueForm::BoolFalseOnly: {
            // The encoding display has also been stored as "1"/"0"; both spellings are read.
            const bool numeric = known->name == QLatin1String("zobrazKodovani");
            const bool isTrue = line.lowerValue == QLatin1String("true") || (numeric && line.lowerValue == QLatin1String("1"));
            const bool isFalse = line.lowerValue == QLatin1String("false");
            // A true-only key ignores "false" and a false-only key ignores "true"; any other value
            // leaves the line out.
            if (!(isTrue && known->form != ValueForm::BoolFalseOnly) &&
                !(isFalse && known->form != ValueForm::BoolTrueOnly))
                continue;
            // An accepted update_check line sets only updateCheckOff and adds no setting.
            if (setting.key == QLatin1String("update_check")) {
                config.updateCheckOff = true;
                continue;
            }
            setting.flag = isTrue;
            setting.value = isTrue ? QStringLiteral("true") : QStringLiteral("false");
            break;
        }
        case ValueForm::Int: {
            const std::optional<int> n = parseWholeNumber(line.value);
            if (!n) {
                config.badNumbers.append({lineNumber, line.key, shownValue(line.value)});
                continue;
            }
            setting.number = *n;
            setting.value = QString::number(*n);
            // memozoom goes to memoZoom, where the last one wins, and not into settings.
            if (setting.key == QLatin1String("memozoom")) {
                config.memoZoom = *n;
                continue;
            }
            if (setting.key == QLatin1String("WIDTH")) config.widthRead = true;
            break;
        }
        case ValueForm::Text:
        case ValueForm::Colour:
            setting.value = line.value;
            break;
        case ValueForm::Base64:
            setting.value = base64_decode_utf8(line.value);
            break;
        case ValueForm::Base64Pair:
        case ValueForm::Rich: {
            // The value is split at the first comma only. Without a comma the second part is
            // empty, and any further commas stay in the second part.
            const qsizetype comma = line.value.indexOf(QLatin1Char(','));
            const QString first = comma < 0 ? line.value : line.value.left(comma);
            const QString second = comma < 0 ? QString() : line.value.mid(comma + 1);
            if (known->form == ValueForm::Base64Pair) {
                setting.value = base64_decode_utf8(first);
                setting.second = base64_decode_utf8(second);
            } else {
                setting.value = first;
                setting.second = second;
            }
            break;
        }
        case ValueForm::Switches:
            // Values of five characters or fewer are left out.
            if (line.value.size() <= 5) continue;
            setting.value = line.value;
            break;
        }
        config.settings.append(setting);
    }
    return config;
}

} // namespace quorvex::settings
