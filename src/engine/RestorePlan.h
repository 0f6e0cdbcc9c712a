#pragma once

#include "core/LocalText.h"
#include "engine/Restore.h"
#include "platform/SafeReplace.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvex::engine {

// Decides which records of the common backup file the restore may write back, before it asks.
//
// With its index (a matching one, see BackupIndex.h) only records that are complete, unchanged
// and marked as committed are taken; anything else in the backup file is a record the run never
// finished or a file it never changed. Without one, the backup is read as its format says.
// Either way a file backed up more than once gets its oldest content, and a record whose path
// could lead the write somewhere the run never wrote is refused.

struct SkippedRecord {
    QString path;
    LocalText reason;
};

struct RestorePlan {
    bool ok = false; // false: the backup could not be read (errorText says why)
    QString errorText;
    int found = 0;          // records in the backup
    bool indexed = false;   // read with its index
    QList<BackupRecord> toRestore; // what the question lists and the restore writes, in order
    QList<SkippedRecord> skipped;  // in the order of the backup
};

RestorePlan planRestore(const QString& backupFileName, const ScanProgress& progress = {});

// Why `record`'s path may not be written now, or nothing when it may. A path must be absolute,
// without ".", ".." or empty parts and without control characters (they would forge lines of the
// question and the log). A symbolic link anywhere in it is followed only when the index shows the
// run wrote through the same link to the same file. `current` receives the file the path names
// now, when there is one.
std::optional<LocalText> refusedRestorePath(const BackupRecord& record,
                                            std::optional<platform::FileIdentity>* current = nullptr);

} // namespace quorvex::engine
