#include "changes/PatchExport.h"

#include <QDir>
#include <QFileInfo>

#include <git2.h>

namespace quorvex::changes {

namespace {

// libgit2 is set up once and stays so: setting it up again for every file of a large export
// would cost more than the diffs themselves.
void setUpGit() {
    static const bool done = git_libgit2_init() > 0;
    (void)done;
}

// Whether a text patch could lose or garble the change: git treats content with NUL bytes as
// binary, and UTF-16 text has them for every ASCII character.
bool needsBinary(const QByteArray& bytes) {
    return bytes.contains('\0') || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QByteArray patchOf(const QByteArray& path, const QByteArray& before, const QByteArray& after, unsigned flags) {
    setUpGit();
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.flags = flags;
    options.id_abbrev = GIT_OID_HEXSZ; // git apply needs whole ids for binary patches
    git_patch* patch = nullptr;
    if (git_patch_from_buffers(&patch, before.constData(), size_t(before.size()), path.constData(), after.constData(),
                               size_t(after.size()), path.constData(), &options) != 0)
        return {};
    git_buf buffer = GIT_BUF_INIT;
    QByteArray text;
    if (git_patch_to_buf(&buffer, patch) == 0) text = QByteArray(buffer.ptr, qsizetype(buffer.size));
    git_buf_dispose(&buffer);
    git_patch_free(patch);
    return text;
}

QString unifiedLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QByteArray filePatch(const QString& relativePath, const QByteArray& before, const QByteArray& after, bool* binary) {
    if (before == after) return {};
    const bool asBinary = needsBinary(before) || needsBinary(after);
    if (binary) *binary = asBinary;
    unsigned flags = GIT_DIFF_SHOW_BINARY;
    if (asBinary) flags |= GIT_DIFF_FORCE_BINARY;
    else flags |= GIT_DIFF_FORCE_TEXT;
    return patchOf(QDir::fromNativeSeparators(relativePath).toUtf8(), before, after, flags);
}

QString commonFolder(const QStringList& paths) {
    if (paths.isEmpty()) return {};
    QStringList common = QFileInfo(paths.first()).absolutePath().split(QLatin1Char('/'));
    for (const QString& path : paths) {
        const QStringList parts = QFileInfo(path).absolutePath().split(QLatin1Char('/'));
        qsizetype n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
        common.resize(n);
    }
    const QString folder = common.join(QLatin1Char('/'));
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

bool PatchWriter::open(const QString& fileName, const QString& root, QString* errorText) {
    m_fileName = fileName;
    m_root = root;
    m_files = 0;
    m_binary.clear();
    m_failed = false;
    m_error.clear();
    // The body goes into a file of its own beside the target; the comments, which need the
    // whole list of binary files, are written in front of it at the end.
    m_body.setFileName(fileName + QStringLiteral(".part"));
    if (!m_body.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (errorText) *errorText = m_body.errorString();
        return false;
    }
    return true;
}

bool PatchWriter::add(const FileChange& change) {
    if (m_failed) return false;
    const QString relative = QDir(m_root).relativeFilePath(change.path);
    bool binary = false;
    const QByteArray patch = filePatch(relative, change.before, change.after, &binary);
    if (patch.isEmpty()) return true;
    if (m_body.write(patch) != patch.size()) {
        m_failed = true;
        m_error = m_body.errorString();
        return false;
    }
    ++m_files;
    if (binary) m_binary.append(relative);
    return true;
}

bool PatchWriter::finish(QString* errorText) {
    auto fail = [&](const QString& reason) {
        m_body.close();
        m_body.remove();
        if (errorText) *errorText = reason;
        return false;
    };
    if (m_failed) return fail(m_error);
    if (!m_body.flush()) return fail(m_body.errorString());
    m_body.close();
    QByteArray head = "# Quorvex: changes of " + QByteArray::number(m_files) + " files\n";
    head += "# apply in: " + QDir::toNativeSeparators(m_root).toUtf8() + "\n";
    head += "#   git apply <this file>   or   patch -p1 < <this file>\n";
    // git apply inside a work tree takes paths from the tree's top and silently skips the rest.
    head += "#   inside a git work tree: patch -p1 here, or git apply --directory=<this folder from the top> at its top\n";
    if (!m_binary.isEmpty()) {
        head += "# binary patches (git apply only):\n";
        for (const QString& path : m_binary) head += "#   " + path.toUtf8() + '\n';
    }
    head += '\n';
    QFile out(m_fileName);
    QFile body(m_body.fileName());
    if (!body.open(QIODevice::ReadOnly)) return fail(body.errorString());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(head) != head.size()) return fail(out.errorString());
    QByteArray chunk;
    while (!(chunk = body.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size()) return fail(out.errorString());
    out.close();
    body.close();
    body.remove();
    return true;
}

QString numberedPatchPath(const QString& folder) {
    const QDir dir(folder);
    QString path;
    for (int n = 1; n <= 9999; ++n) {
        path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("qx_changes%1.patch").arg(n)));
        if (!QFileInfo::exists(path)) break;
    }
    return path;
}

QString textDiff(const QString& path, const QString& before, const QString& after) {
    const QByteArray name = QDir::fromNativeSeparators(path).toUtf8();
    const QByteArray patch = patchOf(name, unifiedLineBreaks(before).toUtf8(), unifiedLineBreaks(after).toUtf8(),
                                     GIT_DIFF_FORCE_TEXT);
    QString text = QString::fromUtf8(patch);
    // The first lines name git objects, which mean nothing here.
    const qsizetype from = text.indexOf(QStringLiteral("\n--- "));
    return from >= 0 ? text.mid(from + 1) : text;
}

} // namespace quorvex::changes
