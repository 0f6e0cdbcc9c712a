/*
 * Walks a folder tree for the file list, reporting each step through the owner's WalkHooks.
 * walkFolder makes one Walker per call and calls walk(), which recurses into each sub-folder as it
 * meets it. The walk's frames share the hooks, the caller's `aborted` flag and a stack of
 * canonical paths of the folders now open. Names that cannot be decoded are read through
 * undecodableNames() and only logged, never added.
 */
#include "filelist/FolderWalk.h"

#include "filelist/ListTexts.h"
#include "filelist/RawNames.h"
#include "platform/HiddenFile.h"

#include <QDir>
#include <QFileInfo>

namespace quorvex::filelist {

namespace {

class Walker {
public:
    Walker(const WalkHooks& hooks, bool& aborted) : m_hooks(hooks), m_aborted(aborted) {}

    bool walk(const QString& folder) {
        // A walk that starts after Escape does nothing and still answers true, so the caller logs
        // no "access denied" for it.
        if (m_aborted) return true;
        const QFileInfo info(folder);
        // A folder that cannot be listed or entered answers false; the parent frame logs it as
        // "access denied", but for the top folder only the return value tells.
        if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
        const QString canonical = info.canonicalFilePath();
        // The stack holds only the ancestors now being walked, so this stops endless loops through
        // links. A folder reached by two paths that are not ancestors of each other is still
        // walked twice.
        if (m_stack.contains(canonical)) return true; // a link back up: already being walked
        QDir dir(folder);
        dir.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        dir.setSorting(QDir::Unsorted);
        const QFileInfoList entries = dir.entryInfoList();
        const QList<UndecodableName> undecodable = undecodableNames(folder);
        QStringList lossy;
        for (const UndecodableName& name : undecodable) lossy.append(name.decoded);
        m_stack.append(canonical);
        enter(folder);
        for (const UndecodableName& name : undecodable) {
            // Undecodable sub-folders are always logged. Files are logged only when acceptsName
            // takes the name, which by default means it is not hidden.
            if (name.folder || acceptsName(name.decoded)) log(texts::invalidFileName(joinPath(folder, name.shown)));
        }
        for (const QFileInfo& entry : entries) {
            if (escape()) break;
            // The decoded form of a name reported above: it names no file (or another one).
            if (lossy.contains(entry.fileName()) && !entry.exists() && !entry.isSymLink()) continue;
            const QString path = joinPath(folder, entry.fileName());
            if (entry.isDir()) {
                if (m_hooks.skipsFolder && m_hooks.skipsFolder(path)) continue;
                if (!walk(path)) log(texts::accessDenied(path));
                if (m_aborted) break;
                // The sub-walk left the browser showing the sub-folder, so it is pointed back at
                // this folder before the next entry.
                enter(folder);
            } else if (accepts(path)) {
                // The duplicate test runs against the list as it stands now, so a file met twice
                // in one walk is added once and then logged.
                if (listed(path)) log(texts::alreadyListed(path));
                else if (m_hooks.add) m_hooks.add(path);
            }
            if (m_hooks.processEvents) m_hooks.processEvents();
        }
        m_stack.removeLast();
        return true;
    }

private:
    // Once Escape is seen, `aborted` stays set, so each frame returns true and breaks. Only the
    // first frame to see it logs "interrupted".
    bool escape() {
        if (!m_hooks.escapePressed || !m_hooks.escapePressed()) return m_aborted;
        if (!m_aborted) log(texts::interrupted());
        m_aborted = true;
        return true;
    }
    void enter(const QString& folder) {
        if (m_hooks.enterFolder) m_hooks.enterFolder(folder);
    }
    void log(const LocalText& line) {
        if (m_hooks.log) m_hooks.log(line);
    }
    bool accepts(const QString& path) const { return !m_hooks.accepts || m_hooks.accepts(path); }
    bool acceptsName(const QString& name) const {
        return m_hooks.acceptsName ? m_hooks.acceptsName(name) : !platform::isHiddenName(name);
    }
    bool listed(const QString& path) const { return m_hooks.listed && m_hooks.listed(path); }

    const WalkHooks& m_hooks;
    bool& m_aborted;
    QStringList m_stack;
};

} // namespace

// Example: "/home/user//" loses both separators, giving "/home/user/x". A root like "/" is never
// chopped below one character, so it gives "/x" and not "//x".
QString joinPath(const QString& folder, const QString& name) {
    QString base = QDir::toNativeSeparators(folder);
    const QChar sep = QDir::separator();
    while (base.size() > 1 && base.endsWith(sep)) base.chop(1);
    if (base.endsWith(sep)) return base + name; // the root folder
    return base + sep + name;
}

bool walkFolder(const QString& folder, const WalkHooks& hooks, bool& aborted) {
    Walker walker(hooks, aborted);
    return walker.walk(folder);
}

} // namespace quorvex::filelist
