#pragma once

#include "engine/ContentReplacer.h"
#include "engine/FilePipeline.h"
#include "engine/QueuePrefilter.h"
#include "engine/ReplaceTypes.h"
#include "engine/RunContext.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <atomic>
#include <optional>
#include <memory>
#include <vector>

namespace quorvex::office {
class OfficeAutomationRun;
}

namespace quorvex::engine {

class CommonBackupFile;

// The replacement run: walks the files of the list and, for each, the items (one pair, the
// queue rows, or the characters of the character changer), and reports everything through its
// host. Stop it with requestInterruption(); PauseRequested holds it between items.
class Tnahraz : public QThread {
    Q_OBJECT
public:
    Tnahraz(ReplaceOptions options, ReplaceRunHost& host, QObject* parent = nullptr);
    ~Tnahraz() override;

    // The processor for special definitions and ask mode; the run has its own unless another
    // is set before the start.
    void setInMemoryProcessor(InMemoryProcessor* processor) { m_inMemory = processor; }

    // Queue runs skip the search of rows whose find text a file does not hold; off, every row is
    // searched in every file (the results are the same either way). Set before the start.
    void setQueuePrefilter(bool on) { m_prefilterOn = on; }

    // A preview: every changed file's new content is handed to `sink` (on the run's thread) and
    // no file is written. Set before the start, with backup off.
    void setChangeSink(std::function<void(const QString& path, const QByteArray& content)> sink) {
        m_state.changeSink = std::move(sink);
    }

    // How many threads work out files ahead of the run (0: none, every file in turn); the
    // default is FilePipeline::defaultThreads(). Set before the start.
    void setPrepareThreads(int threads) { m_prepareThreads = threads; }
    // How many bytes of prepared content may wait for the run (256 MB unless set).
    void setPrepareBudget(qint64 bytes) { m_prepareBudget = bytes; }

    bool PauseRequested() const { return FPauseRequested.load(); }
    void setPauseRequested(bool on) { FPauseRequested.store(on); }

    // The counters, valid after the run.
    int x_ = 0;
    int fronta_curr = 0;
    int nenalezenych = 0;
    int chybnych = 0;
    qint64 kolikrat_fronta = 0;
    QString textZ;
    QString textDo;
    QString nesminasledovat;
    QString foundIn;
    bool fronta = false;
    bool menit_znaky = false;
    int preparedFiles = 0; // files taken as the threads ahead prepared them

protected:
    void run() override;

private:
    bool terminated() const { return isInterruptionRequested(); }
    bool waitWhilePaused(); // false when told to stop meanwhile
    bool prepare();         // false: the run was given up before the first file
    void fileLoop();
    void processFile(const QString& path);
    // The file's row, status and counters once its items are done.
    void finishFile(const QString& path, qint64 fileTotal);
    // Item `item` of the file in hand starts: its log line (few files) and the progress.
    void itemStarts(const ReplaceOptions& o, int item, const QString& path);
    // Files worked out ahead on other threads: the pipeline when this run can use one, and the
    // commit of a prepared file (false: it is processed as usual instead).
    std::unique_ptr<FilePipeline> startPipeline();
    bool commitPrepared(const QString& path, PreparedFile& prepared);
    bool queueAsPrepared();
    // part: an office document's part to run the items over instead of the file's content (its
    // changed bytes stay in it); partOptions: the options the part is read with.
    void itemLoop(const QString& path, qint64& fileTotal, FileBytes* part = nullptr,
                  const ReplaceOptions* partOptions = nullptr);
    void finish(bool abandoned);
    // Results rows wait for the flush of the changed files before them, so that a row never
    // claims a change that is not on disk yet.
    void queueRow(int row, const ResultRow& values);
    void flushChanges();
    void flushWhenDue();
    void log(const QString& cs, const QString& en, bool newLine);
    void logSame(const QString& text, bool newLine) { log(text, text, newLine); }

    ReplaceOptions m_options;
    ReplaceRunHost& m_host;
    RunState m_state;
    ReplaceFlags m_flags = 0;
    InMemoryProcessor* m_inMemory = nullptr;
    std::unique_ptr<InMemoryProcessor> m_ownProcessor;
    bool m_crToCrLf = false; // the line-end conversion CR -> CR LF
    std::unique_ptr<CommonBackupFile> m_backup;
    std::atomic<bool> FPauseRequested{false};
    QElapsedTimer m_clock;
    bool m_skipNoteWritten = false;
    SpecialDefinition m_textSpecial;
    FileBytes m_buffer; // reused for every file
    std::unique_ptr<ContentReplacer> m_textReplacer;
    platform::ReplaceBatch m_batch;
    QList<QPair<int, ResultRow>> m_pendingRows;
    QElapsedTimer m_batchClock;
    std::optional<timespec> m_keptTime;
    QList<QPair<int, qint64>> m_itemCounts; // (item, hits) of the last itemLoop
    QSet<int> m_officeRows;                 // rows of office documents waiting in the batch
    std::unique_ptr<office::OfficeAutomationRun> m_automation; // DOC and XLS, started when needed
    int m_prepareThreads = -1;
    qint64 m_prepareBudget = 256LL * 1024 * 1024;
    std::unique_ptr<FilePipeline> m_pipeline;
    bool m_restartPipeline = false; // the queue changed: prepare the files ahead again
    QList<int> m_heldOpen; // prepared files' old descriptors, closed once the batch is on disk
    std::shared_ptr<const PrepareSetup> m_prepareSetup;

    // Per item of the queue or the character changer: its replacer, kept while its texts stay.
    struct ItemReplacer {
        QString from;
        QString to;
        std::unique_ptr<ContentReplacer> replacer;
    };
    ContentReplacer& itemReplacer(int item, const QString& from, const QString& to);
    std::vector<ItemReplacer> m_itemReplacers;

    // Queue runs: the prefilter and the rows as the items last read them; when they differ from
    // what the prefilter was built from, it is built again before the next file.
    void readRowsForPrefilter();
    void refreshPrefilter(int count);
    bool m_prefilterOn = true;
    std::unique_ptr<QueuePrefilter> m_prefilter;
    QList<QueueItem> m_rowsRead;
    bool m_rowsChanged = false;

    // The detected encoding of the content in hand, until the content changes.
    DetectedEncoding m_detected;

    // What the progress shows now: posted again only when it changes.
    int m_progressFile = -1;
    int m_progressFound = -1;
};

// Trailing blanks and tabs removed from every line; returns how many characters went.
int trimLineEnds(QString& text);

// A text's CR LF pairs turned into the chosen line break ("LF", "CR", "RS", "LFCR", "NL";
// "CRLF" and anything else keep CR LF).
QString applyLineBreak(const QString& text, const QString& breakName);

// The queue pair of the per-item log note: up to 10 characters of each text, quoted, joined by
// " -> ", line breaks shown as blanks.
QString queueLogText(const QString& find, const QString& replace);

} // namespace quorvex::engine
