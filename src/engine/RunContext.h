#pragma once

#include "engine/ReplaceTypes.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"
#include "platform/SafeReplace.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quorvex::engine {

class QueuePrefilter;

// One file's bytes as the run read them. The file is opened once, for reading only and without
// blocking (a FIFO or device in the list must not hold the run), checked to be a regular file on
// that same descriptor, and read in one go into a buffer the run reuses. Whether we may write it
// is told apart without opening it for writing; the write later checks that the path still names
// the file that was read.
struct FileBytes {
    bool readable = false; // the bytes are the file's whole content
    bool writable = false; // we may write the file: it has a write permission bit and we the right
    std::optional<platform::FileIdentity> identity; // the file that was read
    QByteArray bytes;      // the content as the items so far have left it
    bool changed = false;  // an item changed it: the file is written once, after its last item
    QString errorText;     // why it could not be read or opened for writing
    // Tells contents apart: a new number whenever the bytes are read or replaced, so that what
    // was worked out from the bytes (their encoding, which texts occur) can be kept until then.
    quint64 generation = 0;

    void bumpGeneration();
};

// The detected encoding of a content, worked out once per content (FileBytes::generation) however
// many items read it.
class DetectedEncoding {
public:
    const QString& of(const FileBytes& file);
    // For content read from the disk block by block: detected from the file itself.
    const QString& ofFile(FileBytes& file, const QString& path);

private:
    quint64 m_generation = 0;
    QString m_tag;
};

// Reads `path` into `into` (whose buffer is reused). With `keepOpen`, the descriptor it was read
// through stays open and is handed back there (-1 when the file could not be read).
void loadFileBytes(const QString& path, FileBytes& into, int* keepOpen = nullptr);

// Before `path` gets `newContent`: once the file's backup record (if this run keeps one for it) is
// safe, the write tells the backup index that the file is about to change.
void markBackupBeforeWrite(RunState& state, const QString& path, const QByteArray& newContent,
                           platform::ReplaceBatch* batch, platform::WriteOptions& write);

// Everything the per-file handlers share with the run: the options snapshot, the run's state,
// the host, and the texts of the current item.
struct RunContext {
    RunContext(const ReplaceOptions& o, RunState& s, ReplaceRunHost& h) : options(o), state(s), host(h) {}

    const ReplaceOptions& options;
    RunState& state;
    ReplaceRunHost& host;
    ReplaceFlags flags = 0;
    QString textZ;           // find text of the current item
    QString textDo;          // replace text of the current item
    QString nesminasledovat; // the text that must not follow a hit (special kind 3)
    QString path;            // the file in hand
    FileBytes file;          // its bytes for the current item
    std::function<bool()> stopRequested; // the run was told to stop
    platform::ReplaceBatch* batch = nullptr; // changed files wait here for one flush to disk
    int batchTag = 0;                        // the file's Results row, for a failed commit
    std::optional<timespec> keptTime;        // "zachovej čas": the time the file keeps
    bool keepLineBreaks = false; // the CR -> CR LF conversion: the text is loaded without widening
    // A queue row whose search may be skipped when the prefilter shows that its find text does
    // not occur in the content (null: search as usual).
    QueuePrefilter* prefilter = nullptr;
    int prefilterRow = -1;
    bool backupPrepared = false; // the common backup file was made ready for this file
    // The new content already in its temporary file (written ahead on another thread), if any:
    // the write hands it to the batch instead of writing it again.
    platform::PreparedReplacement* writtenAhead = nullptr;
    int oldFile = -1; // the descriptor the file was read through, open until the batch commits

    QString tr(const char* cs, const char* en) const {
        return state.czech ? QString::fromUtf8(cs) : QString::fromUtf8(en);
    }
    const QString& pick(const LocalText& text) const { return state.czech ? text.cs : text.en; }

    // An item changed the file: `content` is what the next item reads and what the file gets.
    void changeContent(QByteArray content) {
        file.bytes = std::move(content);
        file.changed = true;
        file.bumpGeneration();
    }

    // Writes the content the items left, if they changed it, in one step (through the batch when
    // there is one), with the kept modification time. A file that cannot be written keeps its
    // old content and gets the access-denied status with the reason in the log.
    void writeChangedFile();

    // The file could not be opened for writing: the access-denied status and the reason in the log
    // (on a line of its own after the file's line and its count).
    void markNotWritable();

    // Log lines that belong after the item's own line and its count: the run writes them when the
    // item is done.
    QList<LocalText> afterItemLog;

    // A message to the user in the run's language, with an OK button.
    void showMessage(const QString& cs, const QString& en, Question::Kind kind);

    // Before the first change of a file in this run: keeps its present content as the backup
    // kind of the run says, asking the backup failure question when that fails. fourChoices: the
    // plain text path, which may try again. Sets `fileBackedUp` in every case. False when the user
    // chose to abort the run: then the file must not be changed without its backup.
    bool backupBeforeChange(QByteArrayView content, bool fourChoices);
    // One attempt at that backup without a word to the user: false when it failed (nothing is
    // kept then, and the file is not marked as backed up).
    bool backupQuietly(QByteArrayView content);

private:
    bool keepBackup(QByteArrayView content, QString* error);
};

// The log line of a file whose new content could not be saved.
void logSaveFailure(ReplaceRunHost& host, const QString& path, const platform::WriteFailure& failure);

// The status a file gets when its new content could not be written, by what went wrong
// (without the leading blank).
QString writeFailureStatus(platform::WriteFailure::Kind kind, bool czech);

// The backup failure question as the host asks it, in the run's language: four choices in the
// plain text path (it may try again), three at the run's start and in the in-memory path.
Question backupFailureDialog(const QString& backupFileName, bool czech, bool fourChoices);

// The run's part that files with a special definition or in ask mode go through. It is given the
// context of the current file and item and reports through it like the plain text path.
class InMemoryProcessor {
public:
    virtual ~InMemoryProcessor() = default;
    virtual void process(RunContext& context) = 0;
};

} // namespace quorvex::engine
