#pragma once

#include "changes/ChangePreview.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace quorvex::changes {

// Unified patches made by libgit2. Paths in a patch are relative to a root folder and carry git's
// "a/" and "b/" prefixes, so `git apply` or `patch -p1` run in that folder applies them. A text
// change is an ordinary hunk; a change a text patch cannot carry byte for byte (a UTF-16 or other
// file with NUL bytes, on either side) is a git binary patch with full object ids, which
// `git apply` applies and `patch` does not.

// The patch of one file; empty when the contents are equal. `binary` tells which kind it is.
QByteArray filePatch(const QString& relativePath, const QByteArray& before, const QByteArray& after,
                     bool* binary = nullptr);

// The folder every one of `paths` lies in (the deepest such folder).
QString commonFolder(const QStringList& paths);

// Writes the patch of a whole preview into one file. The first lines are comments (which both
// tools pass over): where to apply it and the files carried as binary patches.
class PatchWriter {
public:
    // False with the reason when the file cannot be created.
    bool open(const QString& fileName, const QString& root, QString* errorText = nullptr);
    // Adds one file's patch; false when writing fails (the first error stays).
    bool add(const FileChange& change);
    // Puts the comment lines in front and closes the file. False with the reason on any error.
    bool finish(QString* errorText = nullptr);

    int files() const { return m_files; }
    const QStringList& binaryFiles() const { return m_binary; }

private:
    QString m_fileName;
    QString m_root;
    QFile m_body; // the patches, written as they come; the comments go in front at the end
    QStringList m_binary;
    int m_files = 0;
    bool m_failed = false;
    QString m_error;
};

// "qx_changes" + n + ".patch" in `folder`, the first n from 1 that is free (as the CSV export).
QString numberedPatchPath(const QString& folder);

// The unified diff of two texts for reading: the texts as lines, with the file's path in the
// header. Line breaks of any kind end a line.
QString textDiff(const QString& path, const QString& before, const QString& after);

} // namespace quorvex::changes
