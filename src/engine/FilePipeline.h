#pragma once

#include "core/LocalText.h"
#include "engine/ReplaceTypes.h"
#include "engine/RunContext.h"
#include "engine/RunState.h"

#include <QList>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvex::engine {

// What a file looked like when it was read: the run takes a prepared file only while the file
// still looks the same, and otherwise reads it again.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    static bool of(const QString& path, FileStamp* stamp); // false: no such regular file
    bool operator==(const FileStamp& other) const;
};

// One file worked out ahead of the run: its new content, counts and statuses, and the log lines
// the run would have written for it, in their order. Nothing of it has touched the disk or the
// host yet.
struct PreparedFile {
    bool byRun = false; // the run processes this file itself (see FilePipeline)
    FileStamp stamp;
    FileBytes file;        // the new content when file.changed
    QByteArray original;   // the content to back up, when backupWanted
    bool backupWanted = false;
    bool textPathReached = false; // an item went past the binary check (the backup is prepared)
    // Item n's start (item > 0) or a log call (item 0), in the order the run makes them.
    struct Event {
        int item = 0;
        LocalText text;
        bool newLine = true;
    };
    QList<Event> events;
    QString fileStatus, fileCounts, encodingIn, encodingOut, readTag;
    qint64 itemHits = 0; // of the last item
    qint64 total = 0;
    int items = 0;
    QString lastFind, lastReplace; // the texts of the last item
    qint64 bytesHeld = 0;
    // A changed file's descriptor, kept open from its reading: once the new content is renamed
    // over it, the old file is released when this is closed, and that work (the kernel frees its
    // pages and blocks) is left to a worker instead of the run. -1: none.
    int heldOpen = -1;
    // The new content already in its temporary file beside the file (when the setup allows).
    platform::PreparedReplacement writtenAhead;

    PreparedFile() = default;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;
    ~PreparedFile();
};

// What every worker needs to work out a file as the run would: read once at the start, never
// changed while the workers run.
struct PrepareSetup {
    ReplaceOptions options;
    RunState state; // the run's state at the start: language, backup kind, chunk size
    ReplaceFlags flags = 0;
    bool queue = false;
    bool characters = false;
    QString find, replace;  // the text changer's pair
    QString mustNotFollow;
    QList<QueueItem> rows;  // the queue as the run started
    QList<bool> byRun;      // per file of the list: leave it to the run (a path seen before)
    qint64 largeFile = 0;   // files above this size are left to the run
    bool prefilter = true;  // queue runs: skip rows whose find text a file does not hold
    bool writeAhead = true; // the new content goes to its temporary file at once
    std::shared_ptr<platform::SpareFiles> spares; // the run's batch's, for those temporaries
};

// Files of a replacement run worked out ahead on several threads. Each worker takes the next
// file of the list, reads it, detects its encoding and runs every item over its content in
// memory; the run takes the prepared files in list order and does everything observable itself:
// the backup, the write, the log, the Results row, the progress. Files that need the window or
// a path of their own (office documents, files too large to hold) are given back to the run.
//
// Prepared content waits for the run within a byte budget: a worker holds off while the files
// ahead of the run hold more than that, except for the file the run waits for.
class FilePipeline {
public:
    FilePipeline(std::shared_ptr<const PrepareSetup> setup, int threads, qint64 byteBudget);
    ~FilePipeline(); // stops and joins the workers

    // Workers start at file `from`.
    void start(int from);
    // File i, prepared (or given back to the run): blocks until a worker has it. Files must be
    // taken in order.
    std::unique_ptr<PreparedFile> take(int i);
    // The workers stop; what they prepared is dropped.
    void stop();
    // Descriptors (PreparedFile::heldOpen) whose files were replaced: a worker closes them.
    void closeLater(QList<int> descriptors);

    // The setting for how many workers a run uses: QUORVEX_RUN_THREADS, else one per core.
    static int defaultThreads();

private:
    void work();

    std::shared_ptr<const PrepareSetup> m_setup;
    int m_threadCount;
    qint64 m_budget;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_ready; // a file was prepared
    std::condition_variable m_room;  // the run took a file, or the workers are to stop
    std::vector<std::unique_ptr<PreparedFile>> m_done;
    int m_next = 0;    // the next file a worker takes
    int m_waited = 0;  // the file the run takes next
    qint64 m_held = 0; // bytes of prepared files waiting
    int m_writtenAhead = 0; // prepared files waiting with their temporary file written
    std::atomic<bool> m_stop{false};
    QList<int> m_toClose;
    std::atomic<int> m_heldOpen{0}; // descriptors kept open by files waiting for the run, bounded
};

} // namespace quorvex::engine
