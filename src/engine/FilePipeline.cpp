/*
 * Works out the files of a replacement run ahead of time on worker threads and hands the results
 * back in list order. Each worker builds one Preparer and takes indices from m_next under the
 * mutex. For each file it repeats the run's item loop in memory, with log calls captured and the
 * backup only noted, and stores the PreparedFile in m_done. take waits on m_ready for slot i and
 * lowers the byte and write-ahead counters, which the workers' wait on m_room checks against the
 * budget. Workers also close the descriptors handed in through closeLater, between files.
 */
#include "engine/FilePipeline.h"

#include "encoding/EncodingDetection.h"
#include "engine/ContentReplacer.h"
#include "engine/QueuePrefilter.h"
#include "engine/TFileSearchReplace.h"
#include "office/OfficeParts.h"

#include <QFile>
#include <QThread>

#include <pthread.h>
#include <unistd.h>
#include <sys/stat.h>

namespace quorvex::engine {

using namespace quorvex::encoding;

bool FileStamp::of(const QString& path, FileStamp* stamp) {
    struct stat st {};
    // Only regular files count. A folder, a device, or a path stat cannot reach gives false.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp->device = st.st_dev;
    stamp->inode = st.st_ino;
    stamp->size = st.st_size;
    stamp->modified = st.st_mtim;
    stamp->changed = st.st_ctim;
    return true;
}

bool FileStamp::operator==(const FileStamp& other) const {
    // The change time is compared as well, to the nanosecond, because it moves when only the
    // file's metadata changes.
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

PreparedFile::~PreparedFile() {
    // A descriptor still held when the prepared file is destroyed is closed here.
    if (heldOpen >= 0)
        ::close(heldOpen);
}

namespace {

// A limit on descriptors held open across all waiting prepared files, counted in m_heldOpen. A
// changed file past the limit closes its descriptor at once.
constexpr int kMostHeldOpen = 256;
// Temporaries written ahead and waiting for the run: beyond these the workers wait, so that the
// old files the run's commits free (ReplaceBatch::spares) take the next ones, not new files.
constexpr int kMostWrittenAhead = 64;

// Keeps the log calls of a file worked out ahead, for the run to make later.
class CapturingHost : public ReplaceRunHost {
public:
    explicit CapturingHost(QList<PreparedFile::Event>& events) : m_events(events) {}
    // Each log call becomes an item-0 event, so it is replayed between the item-start events in
    // the order it was made.
    void log(const LocalText& text, bool newLine) override { m_events.append({0, text, newLine}); }
    void progress(int, const QString&) override {}
    void resultRow(int, const ResultRow&) override {}
    // ask returns -1 without asking anyone. The other calls are dropped, since the run makes them
    // itself.
    int ask(const Question&) override { return -1; }
    void runEnded(const RunSummary&) override {}

private:
    QList<PreparedFile::Event>& m_events;
};

// One worker's means: the prepared searches of the items and the queue's prefilter, made once
// and kept for every file the worker takes.
class Preparer {
public:
    explicit Preparer(const PrepareSetup& setup) : m_setup(setup) {
        // The prefilter is built once per worker, and only for queue runs with prefiltering on.
        if (setup.queue && setup.prefilter) {
            m_prefilter = std::make_unique<QueuePrefilter>((setup.flags & rfIgnoreCase) != 0);
            m_prefilter->build(setup.rows);
        }
    }

    std::unique_ptr<PreparedFile> prepare(int index, const std::atomic<bool>& stop, std::atomic<int>& heldOpen);

private:
    ContentReplacer& replacer(int item, const QString& from, const QString& to) {
        // Replacers are made lazily per item index and kept, so each pair's prepared needle forms
        // serve every file this worker takes.
        if (m_replacers.size() <= static_cast<std::size_t>(item))
            m_replacers.resize(static_cast<std::size_t>(item) + 1);
        std::unique_ptr<ContentReplacer>& slot = m_replacers[static_cast<std::size_t>(item)];
        if (!slot)
            slot = std::make_unique<ContentReplacer>(from, to, m_setup.flags);
        return *slot;
    }

    const PrepareSetup& m_setup;
    std::unique_ptr<QueuePrefilter> m_prefilter;
    std::vector<std::unique_ptr<ContentReplacer>> m_replacers;
};

// A file given back to the run carries no content and no events; the run processes it from the
// start.
std::unique_ptr<PreparedFile> byRun() {
    auto out = std::make_unique<PreparedFile>();
    out->byRun = true;
    return out;
}

// The same steps as the run's item loop for a plain file, in the same order, with the log calls
// kept and the backup only noted.
std::unique_ptr<PreparedFile> Preparer::prepare(int index, const std::atomic<bool>& stop,
                                                std::atomic<int>& heldOpen) {
    const PrepareSetup& setup = m_setup;
    const ReplaceOptions& o = setup.options;
    const QString& path = o.files.at(index);
    auto out = std::make_unique<PreparedFile>();
    // Left to the run: paths the setup marks, missing or non-regular files, files above largeFile,
    // and office documents while their handling is on.
    if (setup.byRun.value(index) || !FileStamp::of(path, &out->stamp) || out->stamp.size > setup.largeFile ||
        (o.officeXml && office::zipOfficeKindOf(path) != office::ZipOfficeKind::None) ||
        (o.officeAutomation && office::binaryOfficeKindOf(path) != office::BinaryOfficeKind::None))
        return byRun();

    // The run's state is copied and cleared of everything per file, including the backup file and
    // the change sink. deferBackup makes the replace step only record that a backup is wanted.
    RunState s = setup.state;
    s.backupFile = nullptr;
    s.changeSink = nullptr;
    s.deferBackup = true;
    s.backupDeferred = false;
    s.fileBackedUp = false;
    s.backupRecord = -1;
    s.special = {};
    s.fileStatus.clear();
    s.fileCounts.clear();
    s.encodingIn.clear();
    s.encodingOut.clear();
    s.readTag.clear();
    CapturingHost host(out->events);
    RunContext context{o, s, host};
    context.flags = setup.flags;
    context.path = path;
    // The stop check reads the pipeline's flag, so a long item loop can end early when the
    // pipeline stops.
    context.stopRequested = [&stop] { return stop.load(); };

    // A queue has one item per row, the character changer one per character of charactersFrom, and
    // the text changer a single pair.
    const int items = setup.queue ? static_cast<int>(setup.rows.size())
                      : setup.characters ? static_cast<int>(o.charactersFrom.size())
                                         : 1;
    bool loaded = false;
    DetectedEncoding detected;
    for (int n = 1; n <= items; ++n) {
        if (stop.load())
            return byRun();
        s.itemHits = 0;
        context.prefilter = nullptr;
        if (setup.queue) {
            const QueueItem& item = setup.rows.at(n - 1);
            out->lastFind = item.find;
            out->lastReplace = item.replace;
            // The prefilter is attached only for rows it can decide. It is reset at each item's
            // start so it never carries over to another row.
            if (m_prefilter && m_prefilter->decides(n - 1, item)) {
                context.prefilter = m_prefilter.get();
                context.prefilterRow = n - 1;
            }
            // Empty find texts are skipped only after lastFind and lastReplace are set, so those
            // still show the final row.
            if (item.find.isEmpty())
                continue;
        } else if (setup.characters) {
            out->lastFind = o.charactersFrom.mid(n - 1, 1);
            out->lastReplace = o.charactersTo.mid(n - 1, 1);
        } else {
            out->lastFind = setup.find;
            out->lastReplace = setup.replace;
        }
        context.textZ = out->lastFind;
        context.textDo = out->lastReplace;
        context.nesminasledovat = setup.mustNotFollow;
        // The file is read once. Later items work on context.file as the earlier items left it.
        if (!loaded) {
            loadFileBytes(path, context.file, &out->heldOpen);
            loaded = true;
        }
        // Detection runs for each item on the current content.
        if (o.inputChoice == InputAutoDetect)
            s.encodingIn = detected.of(context.file);
        // An event with item n marks the start of item n.
        out->events.append({n, {}, true});
        // In auto-detect mode, a file detected as binary does not count as reaching the text path.
        if (!(o.inputChoice == InputAutoDetect && s.encodingIn == EncodingTag::Binary))
            out->textPathReached = true;
        const QByteArray before = context.file.bytes; // shared, not copied
        ContentReplacer& r = setup.queue || setup.characters ? replacer(n - 1, context.textZ, context.textDo)
                                                             : replacer(0, context.textZ, context.textDo);
        replaceInTextFile(context, r, nullptr);
        // Only the first deferred backup keeps a copy, because the content before the first change
        // is the original.
        if (s.backupDeferred && !out->backupWanted) {
            out->backupWanted = true;
            out->original = before; // the content before the first change is what is backed up
        }
        // With only-first, an item counts at most one hit per file, although ContentReplacer
        // counts every occurrence.
        if (o.onlyFirst && s.itemHits > 1)
            s.itemHits = 1;
        for (const LocalText& line : std::as_const(context.afterItemLog))
            out->events.append({0, line, true});
        context.afterItemLog.clear();
        s.appendItemCount();
        out->total += s.itemHits;
    }
    out->items = items;
    out->itemHits = s.itemHits;
    out->fileStatus = s.fileStatus;
    out->fileCounts = s.fileCounts;
    out->encodingIn = s.encodingIn;
    out->encodingOut = s.encodingOut;
    out->readTag = s.readTag;
    // Only a changed file keeps its bytes. An unchanged one drops its descriptor and any backup
    // copy, so it holds nothing against the budget.
    if (context.file.changed) {
        out->file = std::move(context.file);
        // Both the new content and the backup copy count against the budget. For example, a 10 MB
        // original that becomes 11 MB with a backup wanted holds 21 MB.
        out->bytesHeld = out->file.bytes.size() + (out->backupWanted ? out->original.size() : 0);
        if (setup.writeAhead) {
            platform::WriteOptions write;
            write.expected = out->file.identity;
            write.spares = setup.spares;
            if (o.keepTime)
                write.modificationTime = out->stamp.modified;
            // The temporary is written beside the file now, carrying the read modification time
            // when keepTime is set.
            platform::prepareReplacement(path, out->file.bytes, write, &out->writtenAhead);
        }
        // fetch_add returns the count before adding: with 256 already held, the increment is
        // undone and this descriptor is closed at once.
        if (out->heldOpen >= 0 && heldOpen.fetch_add(1) >= kMostHeldOpen) {
            heldOpen.fetch_sub(1);
            ::close(std::exchange(out->heldOpen, -1));
        }
    } else {
        if (out->heldOpen >= 0)
            ::close(std::exchange(out->heldOpen, -1));
        out->original = QByteArray();
        out->backupWanted = false;
    }
    return out;
}

} // namespace

FilePipeline::FilePipeline(std::shared_ptr<const PrepareSetup> setup, int threads, qint64 byteBudget)
    : m_setup(std::move(setup)), m_threadCount(std::max(1, threads)), m_budget(byteBudget) {
    // m_done has one slot per file of the list, and only slots from start's index on are filled.
    m_done.resize(static_cast<std::size_t>(m_setup->options.files.size()));
}

FilePipeline::~FilePipeline() {
    // stop joins the workers first, so none can add to m_toClose while it is being closed here.
    stop();
    for (int fd : std::as_const(m_toClose))
        ::close(fd);
}

void FilePipeline::closeLater(QList<int> descriptors) {
    {
        std::lock_guard lock(m_mutex);
        m_toClose += descriptors;
    }
    // Waking one worker is enough, because it swaps out the whole list.
    m_room.notify_one();
}

int FilePipeline::defaultThreads() {
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("QUORVEX_RUN_THREADS", &ok);
    // A value that is set is used as given, with negatives raised to 0. Without one, the count is
    // one per core and at least one.
    if (ok)
        return std::max(0, set);
    return std::max(1, QThread::idealThreadCount());
}

void FilePipeline::start(int from) {
    m_next = from;
    // Both counters start at from, so the first file prepared is also the one the run waits for.
    m_waited = from;
    for (int t = 0; t < m_threadCount; ++t)
        m_threads.emplace_back([this] { work(); });
}

void FilePipeline::stop() {
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex so that no worker can test the predicate and then sleep
        // through this notify.
        m_stop = true;
    }
    m_room.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void FilePipeline::work() {
    ::pthread_setname_np(::pthread_self(), "qx-prepare");
    Preparer preparer(*m_setup);
    const int count = static_cast<int>(m_done.size());
    for (;;) {
        int index = 0;
        QList<int> toClose;
        {
            std::unique_lock lock(m_mutex);
            // The file the run waits for goes ahead whatever waits already.
            auto room = [&] { return (m_held < m_budget && m_writtenAhead < kMostWrittenAhead) || m_next == m_waited; };
            // Workers also wake just to close descriptors, even when there is no room for another
            // file.
            m_room.wait(lock, [&] { return m_stop || !m_toClose.isEmpty() || m_next >= count || room(); });
            toClose.swap(m_toClose);
            // Pending descriptors are closed before a worker leaves, since it returns only when
            // nothing is left to close.
            if (toClose.isEmpty() && (m_stop || m_next >= count))
                return;
            // A worker that woke only to close descriptors takes no file, marked by index -1.
            if (!m_stop && m_next < count && room())
                index = m_next++;
            else
                index = -1;
        }
        for (int fd : std::as_const(toClose))
            ::close(fd);
        if (index < 0)
            continue;
        std::unique_ptr<PreparedFile> prepared;
        try {
            prepared = preparer.prepare(index, m_stop, m_heldOpen);
        } catch (...) {
            prepared = byRun(); // the run meets the same trouble itself and reports it
        }
        {
            std::lock_guard lock(m_mutex);
            m_held += prepared->bytesHeld;
            // The counters rise under the mutex, so take and the waiting workers see the same
            // totals.
            m_writtenAhead += prepared->writtenAhead.ready() ? 1 : 0;
            m_done[static_cast<std::size_t>(index)] = std::move(prepared);
        }
        m_ready.notify_all();
    }
}

std::unique_ptr<PreparedFile> FilePipeline::take(int i) {
    std::unique_lock lock(m_mutex);
    // Setting m_waited to i and waking the workers lets the needed file through even when the
    // budget is full.
    m_waited = i;
    m_room.notify_all();
    auto& slot = m_done[static_cast<std::size_t>(i)];
    // Files must be taken in order. A slot no worker fills, such as one before start's index,
    // would keep this wait blocked.
    m_ready.wait(lock, [&] { return slot != nullptr; });
    std::unique_ptr<PreparedFile> prepared = std::move(slot);
    m_held -= prepared->bytesHeld;
    m_writtenAhead -= prepared->writtenAhead.ready() ? 1 : 0;
    // A descriptor handed to the run no longer counts against kMostHeldOpen.
    if (prepared->heldOpen >= 0)
        m_heldOpen.fetch_sub(1);
    // m_waited moves on to the next file, so the workers give it priority before the run asks for
    // it.
    m_waited = i + 1;
    lock.unlock();
    m_room.notify_all();
    return prepared;
}

} // namespace quorvex::engine
