#pragma once

#include <QString>

// Renaming a file within its folder without ever losing one: the plain system rename replaces an
// existing target silently, and Qt's rename falls back to copy and delete.
namespace quorvex::platform {

struct RenameResult {
    enum Outcome { Done, TargetExists, Failed };
    Outcome outcome = Failed;
    QString message; // the system's reason when not Done
    bool ok() const { return outcome == Done; }
};

// Renames `from` to `to` only when nothing is at `to`: renameat2 with RENAME_NOREPLACE, or on a
// file system without it a hard link and the removal of the old name. An existing target gives
// TargetExists. A target that is the same file under a name differing only in letter case (a
// file system that ignores case) is the case change itself and is renamed.
RenameResult renameNoReplace(const QString& from, const QString& to);

// The way renameNoReplace takes where the file system lacks RENAME_NOREPLACE: a hard link to the
// new name (which, like the flag, never replaces anything), then the old name removed.
RenameResult renameByLink(const QString& from, const QString& to);

// Renames `from` to `to`, replacing a file at `to` in one step: when the rename fails, both files
// are as they were.
RenameResult renameReplacing(const QString& from, const QString& to);

// Whether something (a file, a link, even a dangling one) is at `path`.
bool pathExists(const QString& path);

// Both paths name the same file (same device and inode).
bool sameFile(const QString& a, const QString& b);

} // namespace quorvex::platform
