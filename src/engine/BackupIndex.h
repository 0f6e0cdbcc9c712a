#pragma once

#include "platform/SafeReplace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QList>
#include <QString>
#include <optional>

namespace quorvex::engine {

// ---------------------------------------------------------------------------------------------
// The index beside the common backup file, "qx_zaloha.idx".
//
// The backup file itself has no lengths: a run killed while it appends a record leaves a record
// that looks whole to a reader. The index says which records are complete and which files the
// run really went on to change, so that the restore writes back only those.
//
// Text, one entry per line ending in LF, fields separated by one blank. Every line ends with a
// check field: the first 16 hex digits of the SHA-1 of the line's text before " <check>". The
// reader stops at the first line that is cut off or fails its check.
//
//   QXIDX 1 <header>
//       First line, written before the run's first record. <header> is the hex form of the
//       backup's header line; the index belongs only to a backup file that starts with exactly
//       these bytes, so an index left beside a backup written later by another program is not
//       used.
//   R <id> <offset> <length> <hash> <device> <inode> <path> <canonical>
//       Written after the record is in the backup file. <id> is the record's number in the run
//       (0, 1, 2, ...); <offset> is where its signature starts; <length> covers the whole record
//       (signature, name, CR, content); <hash> is the Blake2b-256 (hex) of those bytes.
//       <device> and <inode> are the file's at backup time (0 0 when it did not exist), <path> is
//       the record's path and <canonical> the path with every symbolic link resolved at backup
//       time, both Base64 of UTF-8 ("-" when the path could not be resolved).
//   C <id>
//       Written, and flushed to disk, right before the run puts the file's new content in place.
//       Without it the file was never changed, and there is nothing to put back.
//
// Numbers are decimal.

inline constexpr QCryptographicHash::Algorithm kBackupRecordHash = QCryptographicHash::Blake2b_256;

// The index beside a backup file: the same folder and name with ".idx" in place of the suffix,
// "qx_zaloha.idx" for "qx_zaloha.dat".
QString backupIndexPath(const QString& backupFileName);

struct BackupIndexEntry {
    int id = 0;
    qint64 offset = 0; // the record's signature in the backup file
    qint64 length = 0; // signature, name, CR and content
    QByteArray hash;   // of those bytes, raw
    platform::FileIdentity identity;
    QString path;
    QString canonicalPath; // empty when it could not be resolved at backup time
    bool committed = false;
};

struct BackupIndex {
    QByteArray headerLine; // the backup's header line, CR LF included
    QList<BackupIndexEntry> entries; // in the order the records were written
};

// The lines of the index, LF included.
QByteArray backupIndexHeader(QByteArrayView headerLine);
QByteArray backupIndexEntryLine(const BackupIndexEntry& entry);
QByteArray backupIndexCommitLine(int id);

// Hash of a whole record as the index stores it.
QByteArray backupRecordHash(QByteArrayView recordStart, QByteArrayView content);

// Fills the identity and the canonical path of `path` as they are now (nothing when the file does
// not exist).
void describeBackedUpFile(const QString& path, BackupIndexEntry* entry);

// Reads an index file. Nothing when it is missing, unreadable or has no valid first line. Entries
// whose line is damaged, and everything after such a line, are left out; a commit mark for a
// record the index does not hold is ignored. Only the first `maxEntries` entries are kept (all
// when negative).
std::optional<BackupIndex> readBackupIndex(const QString& fileName, int maxEntries = -1);

} // namespace quorvex::engine
