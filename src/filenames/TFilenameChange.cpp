/*
 * Runs the rename of a list of paths on a worker thread and reports each file to the host. run
 * builds the numbering counters once from the replacement text and hands them to renameOne for
 * every path, so the numbers continue from file to file. renameOne goes through ChangeName, so the
 * counters advance only for names that hold the find text, the same as in the preview. m_given
 * keeps the paths this run has produced so that a second file is refused a name the run already
 * gave. Log lines, result rows, progress and the summary all go to m_host from the worker thread.
 */
#include "filenames/TFilenameChange.h"

#include "core/Printable.h"
#include "platform/RenameFile.h"

namespace quorvex::filenames {

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

} // namespace

TFilenameChange::TFilenameChange(FileNameRunOptions options, FileNameRunHost& host, QObject* parent)
    : QThread(parent), m_options(std::move(options)), m_host(host) {}

QString TFilenameChange::plainError() const { return m_options.czech ? QStringLiteral("Chyba") : QStringLiteral("Error"); }

QString TFilenameChange::error(const QString& message) const {
    return m_options.czech ? QStringLiteral("Chyba: ") + message : message;
}

// The checks run in a fixed order: missing file, no match, unsafe name, unchanged path, another
// name of the same file, a name already given, and then the rename. Only "OK" counts as renamed. A
// missing file or an unmatched name leaves attempted false, so run does not count it as an error.
FileOutcome TFilenameChange::renameOne(const QString& oldPath, QList<TCounter>& counters) {
    const bool cz = m_options.czech;
    FileOutcome out;
    out.newPath = oldPath;
    if (!platform::pathExists(oldPath)) {
        out.status = cz ? u8("soubor nenalezen") : QStringLiteral("file not found");
        return out;
    }
    const NameChange change = ChangeName(m_options.rule, oldPath, counters);
    out.matches = change.matches;
    if (change.matches == 0) {
        out.status = cz ? u8("text nenalezen") : QStringLiteral("text not found");
        return out;
    }
    out.attempted = true;
    if (!change.safe) {
        // An empty name, "." or ".." or a "/" would take the file out of its folder.
        out.status = plainError();
        return out;
    }
    out.newName = change.newName;
    // The name the rule gives is the one the file has: nothing to do (renaming a file onto itself
    // with the target deleted first would lose it).
    if (change.newPath == oldPath) {
        out.newPath = oldPath;
        out.status = QStringLiteral("OK");
        return out;
    }
    // A change of letter case only, such as "a.txt" to "A.TXT", compares equal here. It skips the
    // same-file refusal and goes on to the rename.
    const bool caseOnly = change.newPath.compare(oldPath, Qt::CaseInsensitive) == 0;
    if (!caseOnly && platform::sameFile(oldPath, change.newPath)) {
        out.status = error(cz ? u8("cílový název je jiný název téhož souboru")
                              : QStringLiteral("the new name is another name of the same file"));
        return out;
    }
    // A file this run has just given the name must never be replaced by the next one.
    if (m_given.contains(change.newPath) && platform::pathExists(change.newPath)) {
        out.status = error(cz ? u8("tento název už v tomto běhu dostal jiný soubor")
                              : QStringLiteral("another file of this run already got this name"));
        return out;
    }
    const platform::RenameResult done = m_options.overwrite ? platform::renameReplacing(oldPath, change.newPath)
                                                            : platform::renameNoReplace(oldPath, change.newPath);
    switch (done.outcome) {
    case platform::RenameResult::Done:
        out.newPath = change.newPath;
        out.status = QStringLiteral("OK");
        // This keeps m_given to the current names. If a file that was renamed earlier is renamed
        // again, its earlier name is freed.
        m_given.insert(change.newPath);
        m_given.remove(oldPath);
        break;
    case platform::RenameResult::TargetExists:
        out.status = plainError();
        break;
    case platform::RenameResult::Failed:
        out.status = error(done.message);
        break;
    }
    return out;
}

void TFilenameChange::run() {
    const bool cz = m_options.czech;
    // Clearing the flag here stops a pause left over from before from holding a new run.
    m_pause.store(false);
    QList<TCounter> counters = BuildCounters(m_options.rule.replace);
    const int n = int(m_options.paths.size());
    int i = 0;
    int notChanged = 0;
    int errors = 0;
    bool stopped = false;
    for (; i < n; ++i) {
        while (m_pause.load() && !isInterruptionRequested()) msleep(50);
        if (isInterruptionRequested()) {
            m_host.log(cz ? u8("PŘERUŠENO") : QStringLiteral("ABORTED"));
            stopped = true;
            break;
        }
        const QString& oldPath = m_options.paths.at(i);
        const FileOutcome out = renameOne(oldPath, counters);
        if (out.status == QLatin1String("OK")) {
            m_host.log(printable(oldPath) + QStringLiteral(" -> ") + printable(out.newName));
            m_host.renamed(i, oldPath, out.newPath);
        } else {
            ++notChanged;
            if (out.attempted) {
                m_host.log(printable(oldPath) + QStringLiteral(": ") + out.status);
                ++errors;
            }
        }
        m_host.resultRow(i + 1, {out.newPath, out.status, QString(), QString(), QString::number(out.matches) + QLatin1Char('x')});
        // The second value is the number renamed so far. For example, after 5 files with 2 not
        // changed it is 5 - 2 = 3.
        m_host.progress(i, i + 1 - notChanged);
    }

    FileNameRunSummary s;
    // After a stop, i is the index of the first file left unhandled, so it equals the count
    // handled. After the full loop it equals n.
    s.searched = i;
    s.notChanged = notChanged;
    s.renamed = i - notChanged;
    s.errors = errors;
    s.stopped = stopped;
    const QString crlf = QStringLiteral("\r\n");
    if (cz) {
        m_host.log(u8("prohledáno %1 souborů, přejmenováno %2").arg(s.searched).arg(s.renamed));
        s.text = u8("prohledáno %1 souborů").arg(s.searched) + crlf + u8("přejmenováno %1 souborů").arg(s.renamed) + crlf;
    } else {
        m_host.log(QStringLiteral("%1 files searched, renamed %2").arg(s.searched).arg(s.renamed));
        s.text = QStringLiteral("%1 files searched").arg(s.searched) + crlf + QStringLiteral("renamed %1 files").arg(s.renamed) + crlf;
    }
    m_host.runEnded(s);
}

} // namespace quorvex::filenames
