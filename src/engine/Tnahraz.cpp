/*
 * Runs one replacement over a list of files on its own QThread. prepare sets the find and replace
 * texts, flags, line-end conversion and the common backup. fileLoop then takes each file either
 * from a FilePipeline's prepared result through commitPrepared, or handles it itself through
 * processFile. processFile calls itemLoop, where every queue row, character pair or single pair
 * works on one shared RunContext, read once and written once. Changed files wait in m_batch, and
 * flushChanges commits them together with their Results rows, when due or on a pause. finish
 * flushes, closes the backup and office automation, and reports counts kept in x_, nenalezenych
 * and chybnych.
 */
#include "engine/Tnahraz.h"

#include "core/Printable.h"
#include "encoding/EncodingDetection.h"
#include "engine/Backup.h"
#include "engine/StreamedReplace.h"
#include "engine/TFileSearchReplace.h"
#include "engine/QueuePrefilter.h"
#include "engine/TextProcessor.h"
#include "office/OfficeAutomationRun.h"
#include "office/OfficeParts.h"
#include "office/ZipDocumentRun.h"

#include <QFile>
#include <QTime>

#include <exception>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace quorvex::engine {

using namespace quorvex::encoding;

namespace {

// Under this count, each file and item gets its own log line, and startPipeline keeps the run file
// by file.
constexpr int kFewFiles = 16; // below this many files each file and item is logged

// The modification time of a file, to the nanosecond, so that keeping it is exact.
bool readModificationTime(const QString& path, timespec* time) {
    // stat gives st_mtim with nanoseconds. On failure the function returns false and *time is left
    // as it was.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *time = st.st_mtim;
    return true;
}

// Changed files are flushed to disk together once this many wait, or this much content, or this
// long after the first of them; rows of the Results table follow each flush.
constexpr int kBatchFiles = 64;
// 32 MiB of queued content.
constexpr qint64 kBatchBytes = 32 * 1024 * 1024;
constexpr qint64 kBatchMs = 250;

// Returns the text from its first non-whitespace character on; an all-whitespace text gives an
// empty result.
QString leftTrimmed(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

// Drops spaces and tabs before every CR, every LF and the end of the text, and returns how many
// code units went. CR and LF each end a line on their own. For example, "a \r\nb\t" becomes
// "a\r\nb" and the call returns 2.
int trimLineEnds(QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype lineStart = 0;
    auto flushLine = [&](qsizetype end) {
        qsizetype e = end;
        while (e > lineStart && (text.at(e - 1) == u' ' || text.at(e - 1) == u'\t'))
            --e;
        out.append(QStringView(text).sliced(lineStart, e - lineStart));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            flushLine(i);
            out.append(c);
            lineStart = i + 1;
        }
    }
    flushLine(text.size());
    const int removed = static_cast<int>(text.size() - out.size());
    text = out;
    return removed;
}

// Only CR LF pairs are replaced; lone CR or LF stay as they are. An unknown break name returns the
// text unchanged. With "LF", "a\r\nb" becomes "a\nb".
QString applyLineBreak(const QString& text, const QString& breakName) {
    QString replacement;
    if (breakName == QLatin1String("LF"))
        replacement = QStringLiteral("\n");
    else if (breakName == QLatin1String("CR"))
        replacement = QStringLiteral("\r");
    else if (breakName == QLatin1String("RS"))
        replacement = QString(QChar(30));
    else if (breakName == QLatin1String("LFCR"))
        replacement = QStringLiteral("\n\r");
    else if (breakName == QLatin1String("NL"))
        replacement = QString(QChar(21));
    else
        return text;
    QString out = text;
    out.replace(QStringLiteral("\r\n"), replacement);
    return out;
}

QString queueLogText(const QString& find, const QString& replace) {
    // For example, a 12-character text shows as its first 10 characters plus an ellipsis, in
    // quotes. CR and LF become spaces so the entry stays on one log line.
    auto shortened = [](const QString& t) {
        return QStringLiteral("\"") + t.left(10) + (t.size() > 10 ? QStringLiteral("…") : QString()) +
               QStringLiteral("\"");
    };
    QString out = shortened(find) + QStringLiteral(" -> ") + shortened(replace);
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

Tnahraz::Tnahraz(ReplaceOptions options, ReplaceRunHost& host, QObject* parent)
    : QThread(parent), m_options(std::move(options)), m_host(host), m_ownProcessor(std::make_unique<TextProcessor>()) {
    // By default the in-memory processor is this run's own TextProcessor, owned by m_ownProcessor.
    m_inMemory = m_ownProcessor.get();
}

Tnahraz::~Tnahraz() = default;

void Tnahraz::log(const QString& cs, const QString& en, bool newLine) { m_host.log({cs, en}, newLine); }

bool Tnahraz::waitWhilePaused() {
    // Pending rows are shown before waiting. The loop polls every 50 ms, and the result is false
    // when the thread was terminated meanwhile.
    if (FPauseRequested.load())
        flushChanges(); // whatever is done shows as done while the run waits
    while (FPauseRequested.load() && !terminated())
        QThread::msleep(50);
    return !terminated();
}

void Tnahraz::queueRow(int row, const ResultRow& values) {
    m_pendingRows.append({row, values});
    // With nothing waiting in the batch, the row cannot be held up by a commit, so it goes out at
    // once.
    if (m_batch.size() == 0)
        flushChanges();
}

void Tnahraz::flushChanges() {
    // The records of the files about to be replaced, and their marks, reach the disk before any
    // of the files does.
    std::function<bool()> beforeRenames;
    // The backup is synced inside the commit, before the renames; without an open common backup no
    // callback is passed.
    if (m_backup && m_backup->isOpen())
        beforeRenames = [this] { return m_backup->sync(); };
    const QList<platform::ReplaceBatch::Failure> failures = m_batch.commit(beforeRenames);
    // The replaced files are released by whoever closes their last descriptor: a worker, when
    // there are workers.
    if (!m_heldOpen.isEmpty()) {
        // A descriptor held for the batch is closed only after the commit; a pipeline closes it on
        // its own side.
        if (m_pipeline) {
            m_pipeline->closeLater(std::move(m_heldOpen));
        } else {
            for (int fd : std::as_const(m_heldOpen))
                ::close(fd);
        }
        m_heldOpen.clear();
    }
    for (const platform::ReplaceBatch::Failure& failure : failures) {
        for (auto& [row, values] : m_pendingRows) {
            // A failure's tag is the row number the context was given (batchTag, x_ + 1).
            if (row != failure.tag)
                continue;
            const QString status = writeFailureStatus(failure.kind, m_state.czech);
            // An "OK" is replaced by the failure status, and any other status gets it appended.
            // Rows of office documents that queued a write get the store-failure status and "0x"
            // counts instead.
            values.status = values.status == QLatin1String("OK") ? status : values.status + u' ' + status;
            if (m_officeRows.contains(row)) {
                values.status = office::storeFailureStatus(m_state.czech);
                values.counts = QStringLiteral("0x");
            }
        }
        // Each failure adds one to chybnych, however many rows matched it.
        ++chybnych;
        logSaveFailure(m_host, failure.path, {failure.kind, failure.errorText});
    }
    for (const auto& [row, values] : m_pendingRows)
        m_host.resultRow(row, values);
    m_pendingRows.clear();
    m_officeRows.clear();
    // Restarted so the time limit counts from the last flush.
    m_batchClock.start();
}

void Tnahraz::flushWhenDue() {
    // Any one of the three limits triggers a flush.
    if (m_batch.size() >= kBatchFiles || m_batch.bytes() >= kBatchBytes || m_batchClock.elapsed() >= kBatchMs)
        flushChanges();
}

void Tnahraz::run() {
    m_clock.start();
    m_batchClock.start();
    bool abandoned = false;
    // An exception escaping prepare or fileLoop is logged and stops the run, and finish runs in
    // every case.
    try {
        abandoned = !prepare();
        if (!abandoned)
            fileLoop();
    } catch (const std::exception& e) {
        log(QStringLiteral("Chyba: ") + QString::fromLocal8Bit(e.what()),
            QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what()), true);
        m_state.answer = AskAnswer::Stop;
    } catch (...) {
        log(QStringLiteral("Neznámá chyba, nahrazování ukončeno"), QStringLiteral("Unknown error, replacement ended"),
            true);
        m_state.answer = AskAnswer::Stop;
    }
    finish(abandoned);
}

bool Tnahraz::prepare() {
    const ReplaceOptions& o = m_options;
    RunState& s = m_state;
    // Counters and answers are reset so a thread object run again starts clean.
    FPauseRequested = false;
    x_ = 0;
    nenalezenych = 0;
    chybnych = 0;
    s.answer = AskAnswer::None;
    s.zmenvse = false;
    s.askSwitchedOff = false;
    s.czech = o.czech;
    foundIn = s.czech ? QStringLiteral("nalezeno v ") : QStringLiteral("found in ");
    s.chunkSize = 64000;
    s.askActive = o.ask;

    // 0 means no backup, 1 a common backup file, 2 a backup next to each file. Versioning applies
    // only to backups next to the file.
    s.backupMode = o.backupOn ? (o.backupNextToFile ? 2 : 1) : 0;
    s.backupVersioned = o.backupOn && o.backupNextToFile && o.backupVersioned;

    textZ = o.findText;
    QString replace = o.replaceText;
    // The trimmed text is reported to the host along with the count, and trimming happens before
    // the line-break names are applied.
    if (o.trimReplace) {
        const int removed = trimLineEnds(replace);
        if (removed > 0) {
            m_host.replaceTextTrimmed(replace, removed);
            log(QStringLiteral("odstraněno %1 mezer z textu, kterým se má nahradit").arg(removed),
                QStringLiteral("removed %1 spaces from the text what to replace it with").arg(removed), true);
        }
    }
    textDo = replace;
    textZ = applyLineBreak(textZ, o.findBreak);
    textDo = applyLineBreak(textDo, o.replaceBreak);

    fronta = o.tab == RunTab::Queue;
    menit_znaky = o.tab == RunTab::CharacterChanger;
    // The width of the counts column: 99 for fronta, 130 for menit_znaky, 55 otherwise.
    m_host.countsColumnWidth(fronta ? 99 : menit_znaky ? 130 : 55);
    if (menit_znaky)
        s.chunkSize = 2048;

    nesminasledovat = o.mustNotFollow;
    m_textSpecial = o.special;

    // Line-end conversion applies on the plain tab only. It replaces the find and replace texts
    // and drops any special definition. Case 0 turns CR LF into CR, case 1 turns CR LF into LF,
    // and case 2 turns a lone CR into CR LF. Any other value turns LF into CR LF. Ask mode is
    // switched off and the host is told; finish switches it back.
    if (o.lineEndConversion && !fronta && !menit_znaky) {
        m_textSpecial = {};
        switch (o.lineEndType) {
        case 0:
            textZ = QStringLiteral("\r\n");
            textDo = QStringLiteral("\r");
            break;
        case 1:
            textZ = QStringLiteral("\r\n");
            textDo = QStringLiteral("\n");
            break;
        case 2: // a CR that no LF follows; the file's other line breaks stay as they are
            textZ = QStringLiteral("\r");
            textDo = QStringLiteral("\r\n");
            m_textSpecial = {3, 2};
            nesminasledovat = QStringLiteral("\n");
            m_crToCrLf = true;
            break;
        default:
            textZ = QStringLiteral("\n");
            textDo = QStringLiteral("\r\n");
            break;
        }
        if (s.askActive) {
            s.askActive = false;
            s.askSwitchedOff = true;
            m_host.askModeSwitched(false);
        }
    }

    m_flags = replaceFlagsFor(o.onlyFirst, o.caseSensitive);
    // The text changer's pair is the same for every file: its prepared forms are kept.
    if (!fronta && !menit_znaky)
        m_textReplacer = std::make_unique<ContentReplacer>(textZ, textDo, m_flags);
    // The prefilter is used only for fronta, and only when m_prefilterOn is set.
    if (fronta && m_prefilterOn)
        readRowsForPrefilter();

    // Backup mode 1 needs the common file open before any file is touched. The text stored with
    // the backup is the find text or the character pairs. For fronta it is the first row's find
    // text plus " (+N)", so three rows give "x (+2)". If opening fails, the user chooses between
    // disabling backups and aborting. Any other answer keeps mode 1 without a backup file set.
    if (s.backupMode == 1) {
        s.backupFileName = backupFilePath();
        m_backup = std::make_unique<CommonBackupFile>();
        QString error;
        if (m_backup->open(s.backupFileName, &error)) {
            s.backupFile = m_backup.get();
            // Shown beside the backup once it is an earlier one.
            QString what = menit_znaky ? o.charactersFrom + QStringLiteral(" -> ") + o.charactersTo : o.findText;
            if (fronta) {
                const int rows = m_host.queueItemCount();
                what = rows > 0 ? m_host.queueItem(0).find : QString();
                if (rows > 1) what += QStringLiteral(" (+%1)").arg(rows - 1);
            }
            m_backup->setRunFindText(what);
        } else {
            switch (backupFailureAnswer(m_host.ask(backupFailureDialog(s.backupFileName, s.czech, false)), false)) {
            case BackupFailureAnswer::DisableBackup:
                s.backupMode = 0;
                m_host.log(backupDisabledLogText(), true);
                break;
            case BackupFailureAnswer::AbortReplacement:
                // Returning false makes run skip fileLoop and call finish as abandoned.
                return false;
            default: // go on without a common backup file
                break;
            }
        }
    }
    return true;
}

ContentReplacer& Tnahraz::itemReplacer(int item, const QString& from, const QString& to) {
    // The cache grows to item + 1 slots. A slot's replacer is rebuilt only when its pair changes,
    // such as a queue row edited mid-run.
    if (m_itemReplacers.size() <= static_cast<std::size_t>(item))
        m_itemReplacers.resize(static_cast<std::size_t>(item) + 1);
    ItemReplacer& slot = m_itemReplacers[static_cast<std::size_t>(item)];
    if (!slot.replacer || slot.from != from || slot.to != to) {
        slot.from = from;
        slot.to = to;
        slot.replacer = std::make_unique<ContentReplacer>(from, to, m_flags);
    }
    return *slot.replacer;
}

void Tnahraz::readRowsForPrefilter() {
    const int count = m_host.queueItemCount();
    m_rowsRead.clear();
    m_rowsRead.reserve(count);
    for (int n = 0; n < count; ++n)
        m_rowsRead.append(m_host.queueItem(n));
    // The prefilter follows the run's case flag and is built from a snapshot of all rows.
    m_prefilter = std::make_unique<QueuePrefilter>((m_flags & rfIgnoreCase) != 0);
    m_prefilter->build(m_rowsRead);
    m_rowsChanged = false;
}

void Tnahraz::refreshPrefilter(int count) {
    // Rows the items have not read yet are taken as they were; rows added meanwhile are empty
    // until read. No row is skipped unless it is read exactly as built.
    if (m_rowsRead.size() != count) {
        m_rowsRead.resize(count);
        m_rowsChanged = true;
    }
    if (m_rowsChanged) {
        m_prefilter->build(m_rowsRead);
        m_rowsChanged = false;
    }
}

void Tnahraz::fileLoop() {
    const QStringList& files = m_options.files;
    // A null pipeline means every file goes through processFile.
    m_pipeline = startPipeline();
    struct StopPipeline {
        std::unique_ptr<FilePipeline>& pipeline;
        ~StopPipeline() { pipeline.reset(); } // what was prepared past a stop is dropped
    } stopPipeline{m_pipeline};
    while (x_ < files.size() && !terminated()) {
        if (!waitWhilePaused())
            break;
        const QString& path = files.at(x_);
        try {
            // Set by commitPrepared when the queue was edited. The new pipeline starts preparing
            // from the current file.
            if (m_restartPipeline) {
                m_restartPipeline = false;
                m_pipeline = startPipeline();
            }
            std::unique_ptr<PreparedFile> prepared = m_pipeline ? m_pipeline->take(x_) : nullptr;
            // The run handles the file itself when nothing was prepared, when the path repeats an
            // earlier one (byRun), or when commitPrepared hands it back.
            if (!prepared || prepared->byRun || !commitPrepared(path, *prepared))
                processFile(path);
        } catch (const std::exception& e) {
            // Whatever went wrong with this file, the others still get their turn.
            m_state.fileStatus += m_state.czech ? QStringLiteral(" CHYBA: ") : QStringLiteral(" ERROR: ");
            m_state.fileStatus += QString::fromLocal8Bit(e.what());
            log(QStringLiteral("chyba při zpracování ") + printable(path) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(e.what()),
                QStringLiteral("error while processing ") + printable(path) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(e.what()),
                true);
            // A file that threw counts both as not found and as failed, and its row is still
            // queued.
            ++nenalezenych;
            ++chybnych;
            queueRow(x_ + 1, {path, leftTrimmed(m_state.fileStatus), m_state.encodingIn, m_state.encodingOut,
                              leftTrimmed(m_state.fileCounts)});
        }
        // x_ is the zero-based index of the file in hand while it runs, which makes x_ + 1 its row
        // number.
        ++x_;
        flushWhenDue();
        // Termination is turned into a Stop answer so finish reports the run as stopped.
        if (m_state.answer == AskAnswer::Stop || terminated()) {
            m_state.answer = AskAnswer::Stop;
            break;
        }
    }
}

void Tnahraz::processFile(const QString& path) {
    RunState& s = m_state;
    s.encodingIn.clear();
    s.encodingOut.clear();
    s.fileStatus.clear();
    s.fileCounts.clear();
    qint64 fileTotal = 0;
    kolikrat_fronta = 0;

    // Only ask mode detects the encoding here; itemLoop may overwrite it per item.
    if (s.askActive)
        s.encodingIn = runTagOf(DetectEncodingName(path));

    timespec kept{};
    m_keptTime.reset();
    // The time is kept only when it could be read; otherwise m_keptTime stays empty.
    if (m_options.keepTime && readModificationTime(path, &kept))
        m_keptTime = kept;

    fronta_curr = 0;
    s.fileBackedUp = false;
    s.backupRecord = -1;
    s.fileFailed = false;

    // Zip office documents run every item over each part. fronta_curr goes back to 0 per part, and
    // the per-item counts come back to ZipDocumentRun. A path already in the batch is flushed
    // first so the document is read as the run wrote it. Rows that queued a write are remembered
    // so a failed commit can give them the office status.
    if (m_options.officeXml && office::zipOfficeKindOf(path) != office::ZipOfficeKind::None) {
        if (m_batch.holds(path))
            flushChanges(); // the same document again: read what the run wrote
        office::ZipDocumentRun document(m_options, s, m_host);
        document.batch = &m_batch;
        document.batchTag = x_ + 1;
        document.keptTime = m_keptTime;
        fileTotal = document.process(path, [&](FileBytes& part, const ReplaceOptions& partOptions) {
            qint64 partTotal = 0;
            fronta_curr = 0; // every part goes through all the items
            itemLoop(path, partTotal, &part, &partOptions);
            return m_itemCounts;
        });
        if (document.writeQueued)
            m_officeRows.insert(x_ + 1);
    } else {
        itemLoop(path, fileTotal);
    }
    finishFile(path, fileTotal);
}

void Tnahraz::finishFile(const QString& path, qint64 fileTotal) {
    RunState& s = m_state;
    if (m_backup) {
        // A failure to keep an earlier backup is reported once per file, after the file has been
        // handled.
        const QString lost = m_backup->takeEarlierKeepError();
        if (!lost.isEmpty())
            m_host.log({QStringLiteral("předchozí zálohu nelze uschovat (") + lost +
                            QStringLiteral("), obnovit půjde jen tento běh"),
                        QStringLiteral("the previous backup could not be kept (") + lost +
                            QStringLiteral("); only this run can be restored")},
                       true);
    }

    // "změň vše": the rest of the run goes without questions; ask mode comes back at its end.
    if (s.zmenvse) {
        // After a change-all answer the rest of the run goes without questions, and finish
        // switches ask mode back on.
        s.zmenvse = false;
        if (s.askActive) {
            s.askActive = false;
            s.askSwitchedOff = true;
            m_host.askModeSwitched(false);
        }
    }

    // "zachovej čas": the writer gave the new content the remembered time (only changed files
    // are written, and only when "jen ukaž" is off).

    if (s.answer == AskAnswer::Stop)
        s.fileStatus += s.czech ? QStringLiteral(" (přerušeno)") : QStringLiteral(" (aborted)");
    // "OK" is set only when there were hits and no other status. A file with hits but a failed
    // write also counts in chybnych. A file with no hits always counts in nenalezenych, and also
    // in chybnych when some status explains why. Otherwise its status becomes the not-found text.
    if (fileTotal > 0 && s.fileStatus.isEmpty())
        s.fileStatus = QStringLiteral("OK");
    if (fileTotal > 0 && s.fileFailed)
        ++chybnych;
    if (fileTotal == 0) {
        if (!s.fileStatus.isEmpty())
            ++chybnych;
        else
            s.fileStatus = s.czech ? QStringLiteral("text nenalezen") : QStringLiteral("text not found");
        ++nenalezenych;
    }
    queueRow(x_ + 1, {path, leftTrimmed(s.fileStatus), s.encodingIn, s.encodingOut, leftTrimmed(s.fileCounts)});
}

void Tnahraz::itemStarts(const ReplaceOptions& o, int item, const QString& path) {
    // The item's line in the log and the progress.
    if (o.files.size() < kFewFiles) {
        // With few files, menit_znaky writes the path once, at item 1, and then each character on
        // the same line. Other tabs write a line per item. With many files, a single note appears,
        // at the second file's first item.
        if (menit_znaky) {
            if (item == 1)
                logSame(printable(path) + QStringLiteral(" ..."), true);
            logSame(QStringLiteral(" ") + textZ, false);
        } else {
            logSame(printable(path) + (fronta ? QStringLiteral(" (fronta %1)").arg(item) : QString()) +
                        QStringLiteral(" ..."),
                    true);
        }
    } else if (x_ == 1 && item == 1 && !m_skipNoteWritten) {
        m_skipNoteWritten = true;
        log(QStringLiteral(" ... výpis souborů přeskočen ..."), QStringLiteral(" ... file dump skipped ..."), true);
    }
    // Progress is sent only when the file index or the found count changed; the found count is x_
    // - nenalezenych.
    if (x_ != m_progressFile || x_ - nenalezenych != m_progressFound) {
        m_progressFile = x_;
        m_progressFound = x_ - nenalezenych;
        m_host.progress(x_, foundIn + QString::number(m_progressFound));
    }
}

void Tnahraz::itemLoop(const QString& path, qint64& fileTotal, FileBytes* part, const ReplaceOptions* partOptions) {
    RunState& s = m_state;
    const ReplaceOptions& o = partOptions ? *partOptions : m_options;
    m_itemCounts.clear();
    const bool fewFiles = o.files.size() < kFewFiles;
    // The item count is the number of queue rows, the number of characters in charactersFrom, or
    // 1.
    const int items = fronta ? m_host.queueItemCount() : menit_znaky ? static_cast<int>(o.charactersFrom.size()) : 1;

    // The file is read once, when its first item needs it; every item works on the content the
    // items before it left, and the file is written once after its last item.
    RunContext context{o, s, m_host};
    context.flags = m_flags;
    context.path = path;
    context.stopRequested = [this] { return terminated() || m_state.answer == AskAnswer::Stop; };
    context.batch = &m_batch;
    context.batchTag = x_ + 1;
    context.keptTime = m_keptTime;
    context.keepLineBreaks = m_crToCrLf && !fronta && !menit_znaky;
    FileBytes& source = part ? *part : m_buffer;
    // The file's bytes are swapped into the context. GiveBack swaps them back into m_buffer or the
    // part on every exit, exceptions included, so an office part gets its changed bytes back.
    std::swap(context.file, source);
    // A part arrives already loaded; a plain file is read when its first item needs it.
    bool loaded = part != nullptr;
    StreamedReplace streamed;
    struct GiveBack {
        FileBytes& from;
        FileBytes& to;
        ~GiveBack() { std::swap(from, to); }
    } giveBack{context.file, source};

    if (fronta && m_prefilter)
        refreshPrefilter(items);

    while (fronta_curr < items && !terminated()) {
        if (!waitWhilePaused())
            break;
        s.itemHits = 0;
        // Incremented before use, so fronta_curr is the one-based item number, and row is that
        // number minus 1.
        ++fronta_curr;

        SpecialDefinition special;
        if (fronta) {
            const int row = fronta_curr - 1;
            const QueueItem item = m_host.queueItem(row);
            textZ = item.find;
            textDo = item.replace;
            special = item.special;
            context.prefilter = nullptr;
            if (m_prefilter) {
                // A row edited since the snapshot is recorded and marked changed; the prefilter is
                // rebuilt from it at the next file's refreshPrefilter. The prefilter is handed on
                // only when it decides for this row.
                if (row < m_rowsRead.size() && !QueuePrefilter::sameRow(m_rowsRead[row], item)) {
                    m_rowsRead[row] = item;
                    m_rowsChanged = true;
                }
                if (m_prefilter->decides(row, item)) {
                    context.prefilter = m_prefilter.get();
                    context.prefilterRow = row;
                }
            }
            // An empty find text, or a stop, skips the item without a count entry for it.
            if (textZ.isEmpty() || terminated() || s.answer == AskAnswer::Stop)
                continue;
        } else if (menit_znaky) {
            // Characters pair by position. When charactersTo is shorter, mid gives an empty
            // replacement.
            textZ = o.charactersFrom.mid(fronta_curr - 1, 1);
            textDo = o.charactersTo.mid(fronta_curr - 1, 1);
        } else {
            special = m_textSpecial;
        }

        context.textZ = textZ;
        context.textDo = textDo;
        context.nesminasledovat = nesminasledovat;
        // A repeated path in the batch is flushed first so its new content is read. Streaming is
        // tried only for a single plain pair outside office automation, and it is used only when
        // streamed.choose accepts the context.
        if (!loaded) {
            if (m_batch.holds(path))
                flushChanges(); // the same file again: read what the run wrote
            // A large file with one plain pair is streamed instead of read whole.
            if (fronta || menit_znaky || special.kind != 0 ||
                (o.officeAutomation && office::binaryOfficeKindOf(path) != office::BinaryOfficeKind::None) ||
                !streamed.choose(context))
                loadFileBytes(path, context.file);
            loaded = true;
        }

        if (o.inputChoice == InputAutoDetect || (special.kind != 0 && !s.askActive)) {
            // The detection looks at the whole content: once per content, not once per item.
            // The streamed file is read from the disk, block by block.
            s.encodingIn = streamed.chosen() ? m_detected.ofFile(context.file, path) : m_detected.of(context.file);
        }
        s.special = special;

        itemStarts(o, fronta_curr, path);

        ContentReplacer* replacer = m_textReplacer.get();
        // fronta and menit_znaky change their pair per item, so they use the cached per-item
        // replacers.
        if (fronta || menit_znaky || !replacer)
            replacer = &itemReplacer(fronta_curr - 1, textZ, textDo);
        const office::BinaryOfficeKind officeKind =
            o.officeAutomation ? office::binaryOfficeKindOf(path) : office::BinaryOfficeKind::None;
        if (officeKind != office::BinaryOfficeKind::None) {
            if (!m_automation)
                m_automation = std::make_unique<office::OfficeAutomationRun>();
            m_automation->process(context, officeKind);
        } else if (!streamed.replace(context)) {
            replaceInTextFile(context, *replacer, m_inMemory);
        }

        // With onlyFirst, an item counts at most one hit.
        if (o.onlyFirst && s.itemHits > 1)
            s.itemHits = 1;
        if (o.logging && fewFiles) {
            logSame(QString::number(s.itemHits) + QStringLiteral("x"), false);
            if (fronta)
                logSame(QStringLiteral("   ") + queueLogText(textZ, textDo), false);
        }
        // Lines the processor left for after the item, such as definition errors, come after the
        // item's count.
        for (const LocalText& line : std::as_const(context.afterItemLog))
            m_host.log(line, true);
        context.afterItemLog.clear();
        kolikrat_fronta += s.itemHits;
        s.appendItemCount();
        fileTotal += s.itemHits;
        m_itemCounts.append({fronta_curr - 1, s.itemHits});
    }
    // Parts are written by ZipDocumentRun. A plain file is written here once, after its last item,
    // by whichever writer holds its changes.
    if (!part) {
        context.writeChangedFile();
        streamed.writeChangedFile(context);
    }
}

std::unique_ptr<FilePipeline> Tnahraz::startPipeline() {
    // A negative m_prepareThreads means the pipeline's default thread count.
    const int threads = m_prepareThreads >= 0 ? m_prepareThreads : FilePipeline::defaultThreads();
    const ReplaceOptions& o = m_options;
    // Few files are logged one by one, and questions and special definitions need the window
    // (or the whole text) in turn: those runs go file by file.
    if (threads == 0 || o.files.size() < kFewFiles || m_state.askActive || m_crToCrLf)
        return nullptr;
    auto setup = std::make_shared<PrepareSetup>();
    if (fronta) {
        const int count = m_host.queueItemCount();
        for (int n = 0; n < count; ++n) {
            setup->rows.append(m_host.queueItem(n));
            if (setup->rows.last().special.kind != 0)
                return nullptr;
        }
    } else if (!menit_znaky && m_textSpecial.kind != 0) {
        return nullptr;
    }
    setup->options = o;
    setup->state = m_state;
    // The workers' state holds neither the backup file nor the change sink; backups are made
    // through commitPrepared.
    setup->state.backupFile = nullptr;
    setup->state.changeSink = nullptr;
    setup->flags = m_flags;
    setup->queue = fronta;
    setup->characters = menit_znaky;
    setup->find = textZ;
    setup->replace = textDo;
    setup->mustNotFollow = nesminasledovat;
    setup->largeFile = StreamedReplace::threshold();
    setup->prefilter = m_prefilterOn;
    setup->writeAhead = !m_state.changeSink; // a preview writes nothing
    setup->spares = m_batch.spares();
    // A path met again reads what the run wrote before: the run takes it in its turn.
    QSet<QString> seen;
    setup->byRun.reserve(o.files.size());
    for (const QString& path : o.files) {
        const qsizetype before = seen.size();
        seen.insert(path);
        setup->byRun.append(seen.size() == before);
    }
    m_prepareSetup = setup;
    auto pipeline = std::make_unique<FilePipeline>(setup, threads, m_prepareBudget);
    pipeline->start(x_);
    return pipeline;
}

bool Tnahraz::queueAsPrepared() {
    // The queue counts as unchanged only with the same row count and, for each row, sameRow plus
    // an equal replace text.
    const QList<QueueItem>& rows = m_prepareSetup->rows;
    if (m_host.queueItemCount() != rows.size())
        return false;
    for (int n = 0; n < rows.size(); ++n) {
        const QueueItem item = m_host.queueItem(n);
        if (!QueuePrefilter::sameRow(item, rows.at(n)) || item.replace != rows.at(n).replace)
            return false;
    }
    return true;
}

bool Tnahraz::commitPrepared(const QString& path, PreparedFile& prepared) {
    RunState& s = m_state;
    // The file changed since it was read: it is read again.
    FileStamp now;
    // A missing or different stamp hands the file back to processFile for a fresh read.
    if (!FileStamp::of(path, &now) || !(now == prepared.stamp))
        return false;
    s.encodingIn.clear();
    s.encodingOut.clear();
    s.fileStatus.clear();
    s.fileCounts.clear();
    kolikrat_fronta = 0;
    fronta_curr = 0;
    s.fileBackedUp = false;
    s.backupRecord = -1;
    s.fileFailed = false;
    m_keptTime.reset();
    // The kept time is the one the stamp recorded when the file was read.
    if (m_options.keepTime)
        m_keptTime = now.modified;

    RunContext context{m_options, s, m_host};
    context.flags = m_flags;
    context.path = path;
    context.batch = &m_batch;
    context.batchTag = x_ + 1;
    context.keptTime = m_keptTime;
    // The first item's start (the progress) comes before anything else the file reports, and
    // making it twice changes nothing: the checks below may still hand the file back.
    qsizetype next = 0;
    // This first item start is replayed even if a check below hands the file back, because
    // processFile's own call repeats it to the same effect.
    if (!prepared.events.isEmpty() && prepared.events.first().item > 0)
        itemStarts(m_options, prepared.events.at(next++).item, path);
    // The queue was edited during the run: this file is processed with the rows as they are now,
    // and the files after it are prepared again from them.
    if (fronta && !queueAsPrepared()) {
        // The pipeline is dropped, and fileLoop starts a new one from this file at its next turn.
        m_pipeline.reset();
        m_restartPipeline = true;
        return false;
    }
    if (prepared.textPathReached && s.backupMode == 1 && s.backupFile && s.backupFile->isOpen())
        s.backupFile->prepareForTextFile();
    // A backup that fails now is made again the usual way, with its question.
    if (prepared.backupWanted && !context.backupQuietly(prepared.original))
        return false;

    for (; next < prepared.events.size(); ++next) {
        const PreparedFile::Event& event = prepared.events.at(next);
        if (event.item > 0)
            itemStarts(m_options, event.item, path);
        else
            m_host.log(event.text, event.newLine);
    }
    // The worker's results become the run's per-file state, as if itemLoop had run here.
    s.fileStatus = prepared.fileStatus;
    s.fileCounts = prepared.fileCounts;
    s.encodingIn = prepared.encodingIn;
    s.encodingOut = prepared.encodingOut;
    s.readTag = prepared.readTag;
    s.itemHits = prepared.itemHits;
    fronta_curr = prepared.items;
    kolikrat_fronta = prepared.total;
    textZ = prepared.lastFind;
    textDo = prepared.lastReplace;
    context.file = std::move(prepared.file);
    context.writtenAhead = &prepared.writtenAhead;
    // Open until the batch has committed (m_heldOpen): the batch may keep the old file as a spare.
    context.oldFile = prepared.heldOpen;
    context.writeChangedFile();
    if (prepared.heldOpen >= 0)
        m_heldOpen.append(std::exchange(prepared.heldOpen, -1));
    finishFile(path, prepared.total);
    ++preparedFiles;
    return true;
}

void Tnahraz::finish(bool abandoned) {
    RunState& s = m_state;
    // Pending writes and rows are committed before the spares are cleared and the backup is
    // closed.
    flushChanges();
    m_batch.spares()->clear();
    if (m_automation)
        m_automation->shutdown(); // LibreOffice ends with the run, also after a stop or an error
    if (m_backup)
        m_backup->close();
    s.backupFile = nullptr;
    if (s.askSwitchedOff)
        m_host.askModeSwitched(true);

    const bool stopped = abandoned || terminated() || s.answer == AskAnswer::Stop;
    const qint64 elapsed = m_clock.elapsed();
    // Hours wrap at 24, and nothing is zero-padded: 3,723,456 ms shows as "1:2:3:456".
    const qint64 h = (elapsed / 3600000) % 24;
    const qint64 m = (elapsed / 60000) % 60;
    const qint64 sec = (elapsed / 1000) % 60;
    const qint64 ms = elapsed % 1000;
    const QString time = QStringLiteral("%1:%2:%3:%4").arg(h).arg(m).arg(sec).arg(ms);
    // The files searched minus those without hits; files that failed count as not found too.
    const int found = x_ - nenalezenych;

    RunSummary summary;
    summary.filesLookedAt = x_;
    summary.notFound = nenalezenych;
    summary.failed = chybnych;
    summary.stopped = stopped;
    summary.abandonedAtStart = abandoned;
    summary.elapsedMs = elapsed;
    summary.text = s.czech ? QStringLiteral("prohledáno %1 souborů\r\nnalezeno v %2 souborech\r\nprovedeno za %3")
                                 .arg(x_)
                                 .arg(found)
                                 .arg(time)
                           : QStringLiteral("%1 files searched\r\nfound in %2 files\r\ndone in %3")
                                 .arg(x_)
                                 .arg(found)
                                 .arg(time);
    log(QStringLiteral("prohledáno %1 souborů, nalezeno v %2").arg(x_).arg(found),
        QStringLiteral("%1 files searched, found in %2").arg(x_).arg(found), true);
    if (stopped)
        log(QStringLiteral("PŘERUŠENO"), QStringLiteral("ABORTED"), true);
    else
        log(QStringLiteral("hotovo"), QStringLiteral("done"), true);
    m_host.runEnded(summary);
}

} // namespace quorvex::engine
