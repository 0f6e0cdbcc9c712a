#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

class QIODevice;

namespace quorvex::platform {

// The device and inode a file had when it was read.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Why a write did not happen. The file keeps its old content unless `kind` is Torn.
struct WriteFailure {
    enum class Kind {
        None,
        Denied,  // no permission, read-only file or file system
        Changed, // the path names another file than the one that was read
        Failed,  // an I/O error such as a full disk; the old content is kept
        Torn,    // an in-place write failed and the old bytes could not be put back; the
                 // journal in the data folder still holds them and the next start restores them
    };
    Kind kind = Kind::None;
    QString text; // a readable reason
};

class SpareFiles;

// What a write must check and keep beyond the content.
struct WriteOptions {
    // The file the content was read from; the write refuses (Changed) when the path now names
    // another file.
    std::optional<FileIdentity> expected;
    // The mode of a file that does not exist yet; default 0666 minus the umask.
    std::optional<mode_t> createMode;
    // The modification time the file shows afterwards.
    std::optional<timespec> modificationTime;
    // Runs right before the new content takes the file's place (the rename, or the first byte
    // overwritten in place); false stops the write and the file keeps its old content.
    std::function<bool()> beforeCommit;
    // The new content is read from the file itself while it is written (a streamed change): it
    // must go to a copy beside the file, never in place. Where only an in-place write would do,
    // the write fails and the file keeps its old content.
    bool copyOnly = false;
    // Emptied old files of a batch (ReplaceBatch::spares()) that a temporary may be written into
    // instead of a new file.
    std::shared_ptr<SpareFiles> spares;
    // The descriptor the old content was read through, where it is still open (not owned: it
    // must stay open until the batch has committed). With it a batch may keep the old file as a
    // spare.
    int oldFile = -1;
};

// Old files that a batch has swapped out of their place and emptied, each under a hidden
// temporary name beside where it was, ready to take the next new content in that folder. Taking
// one costs no new inode, and putting a file's new content in place then frees none: on a file
// system that has just freed many inodes (ext4 without a journal most of all) both cost more than
// the whole write. An old file is only kept where nobody else has it open (a write lease says so)
// and where it carries nothing the next file must not get: one link, our owner and group, no
// extended attributes, no file attributes. Whatever is left is removed with the batch.
// Thread-safe. QUORVEX_REUSE_FILES=0 turns this off.
class SpareFiles {
public:
    SpareFiles();
    ~SpareFiles();
    SpareFiles(const SpareFiles&) = delete;
    SpareFiles& operator=(const SpareFiles&) = delete;

    // An empty spare open for writing, mode 0600, moved to the temporary name of `targetPath`
    // (on the file system `device`), which goes to `name`. -1 when there is none.
    int take(const QByteArray& targetPath, dev_t device, QByteArray* name);
    // Removes every spare left.
    void clear();
    int size() const;

private:
    friend class ReplaceBatch;
    // `name` holds the old file that `oldFile` (leased, read-only) has open, just swapped out;
    // keeps it as a spare if it qualifies, removes it otherwise. Releases the lease.
    void keep(const QByteArray& name, int oldFile);

    struct Spare {
        QByteArray name;
        dev_t device = 0;
        ino_t inode = 0;
    };
    int reopen(const Spare& spare, const QByteArray& targetPath, QByteArray* name);
    mutable std::mutex m_lock;
    QList<Spare> m_spares;
    bool m_enabled = true;
};

// Replaces the whole content of an existing or new file so that, whatever happens (crash, full
// disk), the path holds either the complete old content or the complete new one. The new content
// goes to a hidden sibling temporary file (".name.qx-XXXXXX") with the file's owner, group,
// extended attributes (ACLs among them) and mode, is flushed to disk and then renamed over the
// path. Where that would change the file's identity or lose what it carries (other hard links, a
// folder we may not create files in, an owner or group we may not give the copy) it is written in
// place instead, through a journal in the data folder (WriteJournal.h). A file without any write
// permission bit is read-only, for root too. Returns false with a readable reason on failure; the
// file is then unchanged.
bool replaceFileContent(const QString& path, QByteArrayView content, QString* errorText = nullptr);
bool replaceFileContent(const QString& path, QByteArrayView content, const WriteOptions& options,
                        WriteFailure* failure);

// The same safe replacement with content streamed from `source` (its next `length` bytes), for
// content too large to hold in memory. A source that ends early or fails leaves the file as it was.
bool replaceFileFromDevice(const QString& path, QIODevice& source, qint64 length, const WriteOptions& options,
                           WriteFailure* failure);

// A file's new content written to its temporary file ahead of the batch that commits it, on
// whatever thread works it out. The temporary is removed when this goes away unless a batch took
// it. Move-only.
class PreparedReplacement {
public:
    PreparedReplacement() = default;
    ~PreparedReplacement();
    PreparedReplacement(PreparedReplacement&& other) noexcept { *this = std::move(other); }
    PreparedReplacement& operator=(PreparedReplacement&& other) noexcept;
    PreparedReplacement(const PreparedReplacement&) = delete;
    PreparedReplacement& operator=(const PreparedReplacement&) = delete;

    bool ready() const { return !m_temporary.isEmpty(); }

private:
    friend class ReplaceBatch;
    friend bool prepareReplacement(const QString&, QByteArrayView, const WriteOptions&, PreparedReplacement*);
    QString m_path;
    QString m_canonical;
    QByteArray m_target;
    QByteArray m_temporary;
    FileIdentity m_identity;
    bool m_existed = false;
    qint64 m_size = 0;
};

// Writes `content` to the temporary file that ReplaceBatch::add would write, with the same checks.
// False when it cannot (the file must be written in place, or something failed): the batch's add
// then does the write the usual way and reports.
bool prepareReplacement(const QString& path, QByteArrayView content, const WriteOptions& options,
                        PreparedReplacement* out);

// The same replacement for many files, with one flush to disk per file system for all of them
// instead of one per file: each new content is written next to its file at once, and commit()
// flushes them together and renames each over its file (or swaps the two, keeping the old file as
// a spare: SpareFiles). Until then every file keeps its old content. Temporary files not
// committed, and spares, are removed when the batch goes away.
class ReplaceBatch {
public:
    ReplaceBatch() = default;
    ~ReplaceBatch();
    ReplaceBatch(const ReplaceBatch&) = delete;
    ReplaceBatch& operator=(const ReplaceBatch&) = delete;

    enum class Added {
        Queued,  // waits for commit()
        Written, // had to be written in place (hard links, locked folder, owner): done already
        Failed,  // nothing changed; the failure says why
    };
    // `tag` comes back with a failure of commit().
    Added add(const QString& path, QByteArrayView content, const WriteOptions& options, int tag,
              WriteFailure* failure);
    Added add(const QString& path, QByteArrayView content, const timespec* modificationTime, int tag,
              QString* errorText = nullptr);
    // Queues a temporary written ahead (ready()); the batch owns it from now on. Only
    // options.beforeCommit and options.oldFile are used: the rest was applied when it was written.
    Added add(PreparedReplacement&& prepared, const WriteOptions& options, int tag, WriteFailure* failure);

    struct Failure {
        int tag = 0;
        QString path;
        QString errorText;
        WriteFailure::Kind kind = WriteFailure::Kind::Failed;
    };
    // Flushes and renames everything queued; the files that could not be replaced keep their
    // old content and are listed. `beforeRenames` runs once, after every file's own
    // beforeCommit and before the first rename; false from it keeps every file as it was.
    QList<Failure> commit(const std::function<bool()>& beforeRenames = {});
    // commit() is running: a file's beforeCommit is then followed by the batch's beforeRenames,
    // while outside it (a file written in place at once) nothing follows.
    bool committing() const { return m_committing; }

    int size() const { return static_cast<int>(m_pending.size()); }
    qint64 bytes() const { return m_bytes; }
    // A file (under this or any other name: links, folder links) waits in the batch.
    bool holds(const QString& path) const;
    // Where the old files of committed temporaries go when they can take new content; pass it
    // on in WriteOptions::spares to temporaries written ahead.
    const std::shared_ptr<SpareFiles>& spares() const { return m_spares; }

private:
    struct Pending {
        QString path;
        QByteArray target;
        QByteArray temporary;
        FileIdentity identity; // of the file the temporary replaces
        bool existed = false;
        std::function<bool()> beforeCommit;
        int tag = 0;
        int oldFile = -1; // not owned
    };
    bool exchangeIntoPlace(const Pending& p);
    QList<Pending> m_pending;
    QSet<QString> m_files; // canonical paths of the queued files
    qint64 m_bytes = 0;
    bool m_committing = false;
    std::shared_ptr<SpareFiles> m_spares = std::make_shared<SpareFiles>();
};

} // namespace quorvex::platform
