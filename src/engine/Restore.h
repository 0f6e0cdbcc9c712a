#pragma once

#include "core/LocalText.h"
#include "core/Question.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>

namespace quorvex::engine {

// ---------------------------------------------------------------------------------------------
// Reading the common backup file.

// One record found in the backup file: the file it belongs to and where its content lies.
struct BackupRecord {
    QString path;
    qint64 contentOffset = 0;
    qint64 contentLength = 0;
    // Known only from the backup's index: the record was checked against it, the whole record
    // (from its signature at recordOffset) has this hash, and the path led to canonicalPath, links
    // resolved, when the file was backed up.
    bool indexed = false;
    qint64 recordOffset = 0;
    QByteArray hash;
    QString canonicalPath;
    bool operator==(const BackupRecord&) const = default;
};

struct BackupScan {
    bool ok = false; // false: the file could not be opened or read (errorText says why)
    QString errorText;
    qint64 fileSize = 0;
    QList<BackupRecord> records;
    bool moreRecords = false; // the scan stopped at its limit
};

// Called with the file position of every record found.
using ScanProgress = std::function<void(qint64 position)>;

// Finds the records of a backup file, reading it block by block from `from` on, at most `limit`
// of them. A record starts with the signature 05 04 03 02 followed by the Base64 form of its path
// and CR; its content runs to the next record or the end of the file. The header line and other
// bytes outside records are passed over. A signature whose name is not the Base64 of an absolute
// UTF-8 path cannot have been written as a record start, so it is taken as part of the content
// around it.
BackupScan scanBackupFile(const QString& fileName, const ScanProgress& progress = {}, qint64 from = 0,
                          int limit = std::numeric_limits<int>::max());

// The restore question: its text (paths separated by LF CR, at most 24 of them, then "atd...")
// and its height, 130 + 12 per LF CR pair.
struct RestoreQuestion {
    QString caption;
    QString text;
    int height = 0;
    QStringList buttons;
};
RestoreQuestion restoreQuestion(const QList<BackupRecord>& records, bool english);

// ---------------------------------------------------------------------------------------------
// The restore as a whole, on the window thread.

// What the restore needs from the window.
class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    virtual bool english() const = 0;
    virtual void log(const LocalText& text, bool newLine) = 0;
    virtual void showProgress(qint64 maximum) = 0;
    virtual void setProgress(qint64 position) = 0;
    virtual void hideProgress() = 0;
    virtual void processEvents() = 0;                // let the window breathe between files
    virtual void message(const LocalText& text) = 0; // the plain message box
    virtual void disableRestoreButton() = 0;
    // The question dialog; returns the 1-based answer or -1 when closed without one.
    virtual int ask(const Question& question) = 0;
};

struct RestoreOutcome {
    int records = 0;  // records found
    int skipped = 0;  // records not offered: unfinished, damaged, never committed, refused path
    int restored = 0; // files written back
    int failed = 0;   // files that could not be written back
    bool asked = false;
    bool accepted = false;
};

struct RestoreLimits {
    // Records up to this size are restored from memory; larger ones are streamed.
    qint64 inMemoryRecord = qint64(64) << 20;
};

// Writes every file of the common backup file in `dataFolder` back to its path, after asking.
// Records that cannot be trusted are skipped and named in the log before the question; the
// question lists only the files that will be written. A file that cannot be written is logged
// and counted, and the others are still restored.
RestoreOutcome restoreFromBackup(const QString& dataFolder, RestoreHost& host, const RestoreLimits& limits = {});

// The same restore from a given backup file with its index beside it (an earlier backup that was
// kept). `review` sees the files about to be offered before the question is asked: it may drop
// some (they count as skipped), or answer false to end the restore without writing anything.
using RestoreReview = std::function<bool(QList<BackupRecord>& toRestore)>;
RestoreOutcome restoreFromBackupFile(const QString& fileName, RestoreHost& host, const RestoreLimits& limits,
                                     const RestoreReview& review);

} // namespace quorvex::engine
