/*
 * Reads and writes the standalone key=value settings of the config file. Reads go through
 * lastValue, which scans every line without taking the lock and keeps the last match.
 * readExtraBool and readExtraInt then interpret that value or fall back. Writes go through
 * rewriteConfig, which moves the key's line to the end of the file.
 */
#include "settings/ExtraSettings.h"

#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"

#include <optional>

namespace quorvex::settings {

namespace {

std::optional<QString> lastValue(const QString& configPath, const char* key) {
    const ConfigText text = readConfigText(configPath);
    if (text.state != ConfigText::State::Read) return std::nullopt;
    const QString wanted = QString::fromLatin1(key).toLower();
    std::optional<QString> value;
    for (const QString& line : text.lines) {
        const ConfigLine parsed = parseConfigLine(line);
        // Each later line overwrites the earlier value, so the last occurrence wins; the value is
        // trimmed first.
        if (parsed.key == wanted) value = parsed.value.trimmed();
    }
    return value;
}

} // namespace

bool isExtraSettingKey(QStringView key) {
    for (const char* own : {kRespectGitIgnoreKey, kBackupGenerationsKey, kBackupGenerationsMbKey, kUpdateUrlKey,
                            kUpdateUrlFallbackKey, kUpdateWebUrlKey})
        if (key.compare(QLatin1String(own), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool readExtraBool(const QString& configPath, const char* key, bool fallback) {
    const std::optional<QString> value = lastValue(configPath, key);
    if (!value) return fallback;
    // Only TRUE or FALSE are accepted, in any case; "yes" or an empty value gives the fallback.
    if (value->compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) return true;
    if (value->compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) return false;
    return fallback;
}

int readExtraInt(const QString& configPath, const char* key, int fallback) {
    const std::optional<QString> value = lastValue(configPath, key);
    if (!value) return fallback;
    bool ok = false;
    const int number = value->toInt(&ok);
    if (!ok) return fallback;
    // Negative numbers clamp to 0: "-3" gives 0, "12" gives 12, and "12 MB" fails toInt and gives
    // the fallback.
    return number < 0 ? 0 : number;
}

bool writeExtraSetting(const QString& configPath, const char* key, const QString& value) {
    const QString line = QString::fromLatin1(key) + QLatin1Char('=') + value;
    return rewriteConfig(configPath, [&](const QStringList* old) {
        QString text;
        if (old == nullptr) {
            text = configHeader() + QStringLiteral("\r\n");
        } else {
            for (const QString& each : *old)
                if (exactKey(each).compare(QLatin1String(key), Qt::CaseInsensitive) != 0) text += each + QStringLiteral("\r\n");
        }
        return text + line + QStringLiteral("\r\n");
    });
}

} // namespace quorvex::settings
