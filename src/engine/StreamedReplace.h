#pragma once

#include "engine/RunContext.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace quorvex::engine {

// One plain find/replace pair over a file too large to hold in memory: the file is read in
// blocks, searched with an overlap as long as the longest possible hit, and its new content goes
// block by block to the safe write (a temporary file renamed over it at the end). The result -
// the file, the count, the first-only rule, undecodable bytes, the status and the log - is the
// one the whole-file path gives. Where it could differ the file goes the whole-file path:
//  - UTF-7 files and multi-byte code pages, and needles that need the decoded text (a
//    case-sensitive needle with a lone surrogate in UTF-8, a case-insensitive one that the byte
//    search cannot fold);
//  - an output encoding that converts the file (its tag differs from the one it was read with);
//  - a run that keeps backups ("zálohuj"), a run whose changes go to a sink instead of the disk;
//  - a file that cannot be read or written (the whole-file path reports it), and a file the safe
//    write would change in place (other hard links, a folder we may not create files in, an owner
//    or group we may not give a copy): its new content is read from the file itself.
class StreamedReplace {
public:
    StreamedReplace();
    ~StreamedReplace();
    StreamedReplace(const StreamedReplace&) = delete;
    StreamedReplace& operator=(const StreamedReplace&) = delete;

    // Files larger than this many bytes are streamed: 64 MB, or QUORVEX_STREAM_THRESHOLD when set.
    static qint64 threshold();
    // For tests: a threshold and a block size of their own (0 or less: back to the defaults).
    static void setThreshold(qint64 bytes);
    static void setBlockSize(qint64 bytes);
    // How many files took the streamed path since the program started.
    static int streamedFiles();

    // Decided before the file is read, for a file with one plain pair: it is large enough and the
    // run keeps no copy of its old content. The caller then leaves the file unread.
    bool choose(const RunContext& context);
    bool chosen() const { return m_chosen; }

    // Replaces the pair in the chosen file. False when the file was not chosen, or when streaming
    // could give another result: then the file has been read into context.file and the
    // whole-file path takes over.
    bool replace(RunContext& context);

    // After the file's last item, where the whole-file path writes: the new content replaces the
    // file, or the failure goes into the status and the log.
    void writeChangedFile(RunContext& context);

private:
    struct Pending;
    bool m_chosen = false;
    std::unique_ptr<Pending> m_pending;
};

} // namespace quorvex::engine
