#pragma once

#include <QString>
#include <QStringView>

namespace quorvex::settings {

// Settings of qx.cfg that have a writer of their own rather than a place in the full save: each
// is one "key=value" line that the writer below rewrites alone and that a full save carries over.
//
//   respektovat_gitignore=TRUE|FALSE   recursive adds and drops skip what git ignores (FALSE)
//   zalohy_generaci=N                  earlier backups kept beside the common backup file (5)
//   zalohy_limit_mb=N                  their total size in MiB at most (1024)
inline constexpr const char* kRespectGitIgnoreKey = "respektovat_gitignore";
inline constexpr const char* kBackupGenerationsKey = "zalohy_generaci";
inline constexpr const char* kBackupGenerationsMbKey = "zalohy_limit_mb";
// The update addresses (no writer of the program's own: a user or a distributor sets them).
inline constexpr const char* kUpdateUrlKey = "update_url";
inline constexpr const char* kUpdateUrlFallbackKey = "update_url_fallback";
inline constexpr const char* kUpdateWebUrlKey = "update_web_url";

inline constexpr int kDefaultBackupGenerations = 5;
inline constexpr int kDefaultBackupGenerationsMb = 1024;

// One of the keys above (as a writer compares keys: exactly as written).
bool isExtraSettingKey(QStringView key);

// The last line of the key in the file (keys compared without case); the default when the file
// or the line is missing or the value is not one the key takes. Numbers below 0 count as 0.
bool readExtraBool(const QString& configPath, const char* key, bool fallback);
int readExtraInt(const QString& configPath, const char* key, int fallback);

// Rewrites the key's line (it goes last; other lines are kept). False when qx.cfg cannot be
// written.
bool writeExtraSetting(const QString& configPath, const char* key, const QString& value);
inline bool writeExtraBool(const QString& configPath, const char* key, bool on) {
    return writeExtraSetting(configPath, key, on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

} // namespace quorvex::settings
