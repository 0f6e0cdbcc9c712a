#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <ctime>

namespace quorvex::platform {

// Replaces the whole content of an existing or new file so that, whatever happens (crash, full
// disk), the path holds either the complete old content or the complete new one. The new content
// goes to a sibling temporary file first, is flushed to disk and then renamed over the path; the
// file keeps its permissions and, where we may set it, its owner. A file with several hard links
// is written in place instead (renaming would split it from its other names), but only after the
// new content is complete in memory. Returns false with a readable reason on failure; the file is
// then unchanged.
bool replaceFileContent(const QString& path, QByteArrayView content, QString* errorText = nullptr);

// The same replacement for many files, with one flush to disk per file system for all of them
// instead of one per file: each new content is written next to its file at once, and commit()
// flushes them together and renames each over its file. Until then every file keeps its old
// content. Temporary files not committed are removed when the batch goes away.
class ReplaceBatch {
public:
    ReplaceBatch() = default;
    ~ReplaceBatch();
    ReplaceBatch(const ReplaceBatch&) = delete;
    ReplaceBatch& operator=(const ReplaceBatch&) = delete;

    enum class Added {
        Queued,  // waits for commit()
        Written, // had to be written in place (hard links, locked folder): done already
        Failed,  // nothing changed; errorText says why
    };
    // `modificationTime`, when given, is the time the file shows afterwards. `tag` comes back
    // with a failure of commit().
    Added add(const QString& path, QByteArrayView content, const timespec* modificationTime, int tag,
              QString* errorText = nullptr);

    struct Failure {
        int tag = 0;
        QString path;
        QString errorText;
    };
    // Flushes and renames everything queued; the files that could not be replaced keep their
    // old content and are listed.
    QList<Failure> commit();

    int size() const { return static_cast<int>(m_pending.size()); }
    qint64 bytes() const { return m_bytes; }
    // A file (under this or any other name: links, folder links) waits in the batch.
    bool holds(const QString& path) const;

private:
    struct Pending {
        QString path;
        QByteArray target;
        QByteArray temporary;
        int tag = 0;
    };
    QList<Pending> m_pending;
    QSet<QString> m_files; // canonical paths of the queued files
    qint64 m_bytes = 0;
};

} // namespace quorvex::platform
