#pragma once

#include <QHash>
#include <QString>

struct git_repository;

namespace quorvex::filelist {

// What git would ignore, for the folder walks of the file list. A path inside a git work tree is
// tested against that repository's ignore rules (.gitignore files on the way down, the
// repository's info/exclude and the user's global excludes); a path outside any work tree is
// never ignored. A file git tracks is not ignored, as git lists it too. A folder holding its own
// ".git" starts a repository of its own. The ".git" folders themselves always count as ignored.
//
// Repositories are opened once, when the walk first meets them, and kept for the filter's life.
class GitIgnoreFilter {
public:
    GitIgnoreFilter();
    ~GitIgnoreFilter();
    GitIgnoreFilter(const GitIgnoreFilter&) = delete;
    GitIgnoreFilter& operator=(const GitIgnoreFilter&) = delete;

    bool ignoresFile(const QString& path) { return ignores(path, false); }
    bool ignoresFolder(const QString& path) { return ignores(path, true); }

private:
    struct WorkTree {
        git_repository* repo = nullptr;
        QString root; // with a trailing "/", in the form the walk gives paths
    };
    bool ignores(const QString& path, bool folder);
    // The work tree `folder` lies in, or nullptr outside any.
    const WorkTree* workTreeOf(const QString& folder);

    QHash<QString, const WorkTree*> m_byFolder;
    QHash<QString, WorkTree*> m_trees; // by root
};

} // namespace quorvex::filelist
