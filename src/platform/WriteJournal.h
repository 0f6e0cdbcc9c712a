#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

namespace quorvex::platform {

// Where the new content of a write comes from: `size` bytes, read in pieces at any offset (an
// in-place write puts the tail first, so the order is not the file's).
class ContentSource {
public:
    virtual ~ContentSource() = default;
    virtual qint64 size() const = 0;
    // Reads exactly `length` bytes at `offset` into `into`; false (with errno-like text) on failure.
    virtual bool read(qint64 offset, qint64 length, char* into, QString* errorText) = 0;
};

// Copies source[from, to) into the file open as `fd`, at the same offsets; false with a reason.
bool writeSourceAt(int fd, ContentSource& source, qint64 from, qint64 to, QString* errorText);

// Overwrites the file open as `fd` (a regular file, `before` its state when opened) with the
// content of `source`, so that no crash and no full disk can leave it torn for good:
//   1. the old content goes to a journal in the data folder, flushed to disk;
//   2. the new tail beyond the old size is written first, so a full disk fails before any old
//      byte is overwritten;
//   3. the rest is overwritten, the file cut to its new size and flushed;
//   4. the journal is removed.
// A failure on the way puts the old bytes back from the journal. If even that fails, the journal
// stays and the next start puts the file back (recoverWriteJournals). `beforeFirstChange` runs
// after the journal is safe and before the file is touched; false from it stops the write.
// `modeToKeep`: the mode bits the file must show afterwards (writing clears setuid/setgid).
enum class InPlaceResult { Written, Unchanged, Torn };
InPlaceResult writeInPlaceJournaled(int fd, const QByteArray& targetPath, const struct stat& before,
                                    ContentSource& source, const struct timespec* modificationTime,
                                    const std::function<bool()>& beforeFirstChange, QString* errorText);

// What the start of the program found in the data folder's journals.
struct JournalRecovery {
    enum class Outcome {
        Restored,       // the file was torn or half new: its old content is back
        Complete,       // the write had finished (or never started): nothing to do
        Failed,         // the old content could not be put back; the journal stays
        OtherFile,      // the path names another file now; the journal stays
    };
    QString path;        // the file the journal belongs to
    QString journalPath; // the journal itself
    Outcome outcome = Outcome::Complete;
    QString errorText;
};

// Puts back every file whose in-place write was interrupted, from the journals left in `folder`,
// and removes the journals that are done with.
QList<JournalRecovery> recoverWriteJournals(const QString& folder);

// The journals' names start with this.
inline constexpr const char* kJournalPrefix = "qx_journal_";

} // namespace quorvex::platform
