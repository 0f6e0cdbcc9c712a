#pragma once

#include "filenames/FileNameRunHost.h"
#include "filenames/NameRules.h"

#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace quorvex::filenames {

struct FileNameRunOptions {
    QStringList paths; // the list's files, encoding prefixes removed
    NameRule rule;
    bool overwrite = false; // "přepsat existující"
    bool czech = true;
};

// What one file of the run came to.
struct FileOutcome {
    QString newPath; // the old path when the name did not change
    QString newName;
    QString status;
    qint64 matches = 0;
    bool attempted = false; // a rename was tried (a refusal counts as an error)
};

// The rename run: every file of the list gets its new name by the rule, a Results row and,
// when renamed, a log line. Pause and stop are polled before each file.
class TFilenameChange : public QThread {
    Q_OBJECT
public:
    TFilenameChange(FileNameRunOptions options, FileNameRunHost& host, QObject* parent = nullptr);

    bool pauseRequested() const { return m_pause.load(); }
    void setPauseRequested(bool on) { m_pause.store(on); }

    // One file, outside the loop (the loop and the tests use it). `counters` and the names the
    // run has already given carry over from file to file.
    FileOutcome renameOne(const QString& oldPath, QList<TCounter>& counters);

protected:
    void run() override;

private:
    QString error(const QString& message) const;
    QString plainError() const;

    FileNameRunOptions m_options;
    FileNameRunHost& m_host;
    std::atomic<bool> m_pause{false};
    QSet<QString> m_given; // new paths this run has produced
};

} // namespace quorvex::filenames
