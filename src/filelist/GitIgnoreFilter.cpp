#include "filelist/GitIgnoreFilter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <git2.h>

namespace quorvex::filelist {

namespace {

QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QString parentOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut <= 0) return cut == 0 && path.size() > 1 ? QStringLiteral("/") : QString();
    return path.left(cut);
}

} // namespace

GitIgnoreFilter::GitIgnoreFilter() { git_libgit2_init(); }

GitIgnoreFilter::~GitIgnoreFilter() {
    for (WorkTree* tree : std::as_const(m_trees)) {
        if (tree->repo) git_repository_free(tree->repo);
        delete tree;
    }
    git_libgit2_shutdown();
}

const GitIgnoreFilter::WorkTree* GitIgnoreFilter::workTreeOf(const QString& folder) {
    const auto known = m_byFolder.constFind(folder);
    if (known != m_byFolder.constEnd()) return known.value();
    const WorkTree* found = nullptr;
    // ".git" is a folder in a work tree and a file ("gitdir: ...") in a linked work tree or a
    // submodule; libgit2 follows both.
    if (QFileInfo::exists(folder + QStringLiteral("/.git"))) {
        git_repository* repo = nullptr;
        if (git_repository_open(&repo, QFile::encodeName(folder).constData()) == 0 && !git_repository_is_bare(repo)) {
            auto* tree = new WorkTree;
            tree->repo = repo;
            tree->root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
            m_trees.insert(tree->root, tree);
            found = tree;
        } else if (repo) {
            git_repository_free(repo);
        }
    }
    if (!found) {
        const QString parent = parentOf(folder);
        if (!parent.isEmpty() && parent != folder) found = workTreeOf(parent);
    }
    m_byFolder.insert(folder, found);
    return found;
}

bool GitIgnoreFilter::ignores(const QString& rawPath, bool folder) {
    const QString path = withoutTrailingSlash(QDir::fromNativeSeparators(rawPath));
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(cut + 1);
    if (folder && name == QLatin1String(".git")) return true;
    const WorkTree* tree = workTreeOf(cut > 0 ? path.left(cut) : QStringLiteral("/"));
    if (!tree) return false;
    QString relative = path.mid(tree->root.size());
    if (relative.isEmpty()) return false;
    // A trailing "/" tells the rules a folder without asking the disk again.
    if (folder) relative += QLatin1Char('/');
    const QByteArray name8 = QFile::encodeName(relative);
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, tree->repo, name8.constData()) != 0) return false;
    if (!ignored || folder) return ignored != 0;
    // A rule that matches a tracked file does not make git leave it out; the ignore test alone
    // cannot tell, the file's status can. Only files already found ignored are asked again,
    // which are few once ignored folders are skipped.
    unsigned int status = 0;
    if (git_status_file(&status, tree->repo, name8.constData()) != 0) return true;
    return (status & GIT_STATUS_IGNORED) != 0;
}

} // namespace quorvex::filelist
