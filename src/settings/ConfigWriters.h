#pragma once

#include "core/StyledText.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvex::settings {

// The writers that change single kinds of lines of qx.cfg. Each reads the whole file, keeps the
// lines it does not own, rewrites the file in one go and gives up silently (false) when the
// existing file cannot be read, another copy of the program holds the file's lock too long
// (ConfigLock) or the new one cannot be written.

// The common frame of every writer: takes the lock, reads the file, lets `rebuild` make the whole
// new text from its lines (nullptr when there is no file yet) and writes it in one go. False,
// with the file untouched, when the lock cannot be had, the file exists but cannot be read or
// the new text cannot be written.
bool rewriteConfig(const QString& path, const std::function<QString(const QStringList* lines)>& rebuild);

// The same frame for a writer that may find nothing to change: `rebuild` gives nothing and the
// file is not written.
enum class RewriteResult { Written, Unchanged, Failed };
RewriteResult rewriteConfigIf(const QString& path,
                              const std::function<std::optional<QString>(const QStringList* lines)>& rebuild);

// History lists: the new line "key=value" goes last; earlier equal lines are dropped and at most
// `limit` lines of the list remain (the oldest go first).
inline constexpr int kPairHistoryLimit = 500;
inline constexpr int kSearchTextHistoryLimit = 8;
bool addHistoryEntry(const QString& path, const QString& key, const QString& value, int limit);

// The find/replace pair of the text tab ("conahradit_old", both as rich text).
QString pairEntryValue(const StyledText& find, const StyledText& replace);
bool addPairEntry(const QString& path, const StyledText& find, const StyledText& replace);
// An occurrence search text ("vyskyt_old", plain text).
bool addSearchTextEntry(const QString& path, const QString& text);

// The "update_check" line of the update window's check box.
bool writeUpdateCheck(const QString& path, bool on);

// The three lines of the upload settings. `folderMap` holds (local folder, remote folder) rows.
bool writeUploadSettings(const QString& path, const QList<QPair<QString, QString>>& folderMap,
                         const QString& winscpFolder, const QString& session);

// "obnovit nastavení" with the history kept: the header, the history and upload lines, and an
// empty last line. A file that cannot be read becomes the header alone.
bool restoreKeepingHistory(const QString& path);

} // namespace quorvex::settings
