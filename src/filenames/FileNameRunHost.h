#pragma once

#include "engine/ReplaceTypes.h"

#include <QString>

namespace quorvex::filenames {

// The end of a rename run, in the language the run started with.
struct FileNameRunSummary {
    int searched = 0;   // files looked at ("prohledáno")
    int renamed = 0;    // files with status "OK"
    int notChanged = 0; // every other status
    int errors = 0;     // renames tried and refused
    bool stopped = false;
    QString text;       // the summary for the Results tab, CR LF after each line
};

// The window's side of a rename run. The worker calls it from its own thread, one file after
// another; the implementation carries each call to the window in order.
class FileNameRunHost {
public:
    virtual ~FileNameRunHost() = default;
    virtual void log(const QString& line) = 0;
    // List entry `index` (0-based), which held `oldPath`, now names `newPath`.
    virtual void renamed(int index, const QString& oldPath, const QString& newPath) = 0;
    // Results row `row` (1-based).
    virtual void resultRow(int row, const engine::ResultRow& values) = 0;
    virtual void progress(int filesDone, int renamedSoFar) = 0;
    virtual void runEnded(const FileNameRunSummary& summary) = 0;
};

} // namespace quorvex::filenames
