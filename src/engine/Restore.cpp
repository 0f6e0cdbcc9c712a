#include "engine/Restore.h"

#include "core/Printable.h"
#include "engine/Backup.h"
#include "engine/BackupIndex.h"
#include "engine/RestorePlan.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace quorvex::engine {

namespace {

constexpr qint64 kBlockSize = 1 << 20;
// Far longer than any path can be; a longer "name" is content that happens to hold a signature.
constexpr qint64 kMaxNameBytes = 128 * 1024;
constexpr int kListedPaths = 24;

// A forward-only window over a file, so that a backup of any size is read block by block.
class FileWindow {
public:
    FileWindow(QFile& file, qint64 start) : m_file(file), m_start(start) {}

    qint64 start() const { return m_start; }
    qint64 end() const { return m_start + m_bytes.size(); }
    const QByteArray& bytes() const { return m_bytes; }
    char at(qint64 pos) const { return m_bytes.at(pos - m_start); }
    bool failed() const { return m_failed; }

    // Forgets the bytes before `keepFrom` and reads the next block behind the window.
    // False at the end of the file (or on a read error, see failed()).
    bool readMore(qint64 keepFrom) {
        if (m_atEnd) return false;
        const qint64 drop = std::clamp<qint64>(keepFrom - m_start, 0, m_bytes.size());
        m_bytes.remove(0, drop);
        m_start += drop;
        const QByteArray block = m_file.read(kBlockSize);
        if (block.isEmpty()) {
            m_atEnd = true;
            m_failed = m_file.error() != QFileDevice::NoError;
            return false;
        }
        m_bytes += block;
        return true;
    }

private:
    QFile& m_file;
    QByteArray m_bytes;
    qint64 m_start = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

// Position of the next signature at or after `from`, or -1.
qint64 findSignature(FileWindow& w, qint64 from) {
    for (;;) {
        if (from < w.end()) {
            const qsizetype i = w.bytes().indexOf(backupSignature(), from - w.start());
            if (i >= 0) return w.start() + i;
        }
        // A signature may straddle the end of the window: keep its possible first bytes.
        const qint64 keep = std::max(from, w.end() - (backupSignature().size() - 1));
        if (!w.readMore(keep)) return -1;
        from = keep;
    }
}

bool isBase64Byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

QString pathFromName(const QByteArray& name) {
    const auto decoded = QByteArray::fromBase64Encoding(name, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return {};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8.decode(decoded.decoded);
    if (utf8.hasError() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path)) return {};
    return path;
}

struct NameRead {
    QString path;    // empty: not a record start
    qint64 next = 0; // content start of a record, else where to search on
};

// Reads the record name that follows a signature, up to its CR.
NameRead readName(FileWindow& w, qint64 nameStart) {
    qint64 pos = nameStart;
    for (;;) {
        for (; pos < w.end(); ++pos) {
            const char c = w.at(pos);
            if (c == '\r') {
                const QByteArray name = w.bytes().mid(nameStart - w.start(), pos - nameStart);
                return {pathFromName(name), pos + 1};
            }
            if (!isBase64Byte(c) || pos - nameStart >= kMaxNameBytes) return {{}, pos};
        }
        if (!w.readMore(nameStart)) return {{}, pos};
    }
}

const QString kTruncated = QStringLiteral("the backup file ends before the end of this record");
const QString kChanged = QStringLiteral("the backup record changed after it was checked");

// A record's content as a device of its own (random access, as the safe replacement reads it),
// for content streamed to its file. With the index's hash, the read that completes a pass over
// the content in order fails unless the whole record still hashes the same, so that a backup
// changed since it was checked is not written out.
class RecordContent : public QIODevice {
public:
    RecordContent(QFile& backup, qint64 offset, qint64 length, std::optional<QByteArray> recordStart,
                  const QByteArray& expected)
        : m_backup(backup), m_offset(offset), m_length(length), m_recordStart(std::move(recordStart)),
          m_expected(expected), m_hash(kBackupRecordHash) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    // Why the content could not be read whole; empty when it could.
    const QString& failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 at = pos();
        const qint64 n = std::min(maxSize, m_length - at);
        if (n <= 0) return 0;
        if (!m_backup.seek(m_offset + at)) return fail(m_backup.errorString());
        const qint64 got = m_backup.read(data, n);
        if (got != n) return fail(got < 0 ? m_backup.errorString() : kTruncated);
        if (m_recordStart) {
            if (at == 0) {
                m_hash.reset();
                m_hash.addData(*m_recordStart);
                m_hashed = 0;
            }
            if (at == m_hashed) {
                m_hash.addData(QByteArrayView(data, got));
                m_hashed += got;
                if (m_hashed == m_length && m_hash.result() != m_expected) return fail(kChanged);
            }
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail(const QString& why) {
        m_failure = why;
        setErrorString(why);
        return -1;
    }

    QFile& m_backup;
    qint64 m_offset;
    qint64 m_length;
    std::optional<QByteArray> m_recordStart; // known when the record is checked against its hash
    QByteArray m_expected;
    QCryptographicHash m_hash;
    qint64 m_hashed = -1; // the content is hashed in order up to here
    QString m_failure;
};

// Writes one record's content back to its path; the file is either replaced completely or
// left as it was. A record known from the index is written only while it still matches it.
bool restoreRecord(QFile& backup, const BackupRecord& record, const std::optional<platform::FileIdentity>& current,
                   const RestoreLimits& limits, QString* errorText) {
    const auto readError = [&] { return backup.error() != QFileDevice::NoError ? backup.errorString() : kTruncated; };
    std::optional<QByteArray> recordStart;
    if (record.indexed) {
        const qint64 startSize = record.contentOffset - record.recordOffset;
        if (!backup.seek(record.recordOffset)) {
            *errorText = backup.errorString();
            return false;
        }
        recordStart = backup.read(startSize);
        if (recordStart->size() != startSize) {
            *errorText = readError();
            return false;
        }
    }

    platform::WriteOptions options;
    options.expected = current;
    platform::WriteFailure failure;
    bool written = false;
    if (record.contentLength <= limits.inMemoryRecord) {
        if (!backup.seek(record.contentOffset)) {
            *errorText = backup.errorString();
            return false;
        }
        const QByteArray content = backup.read(record.contentLength);
        if (content.size() != record.contentLength) {
            *errorText = readError();
            return false;
        }
        if (recordStart && backupRecordHash(*recordStart, content) != record.hash) {
            *errorText = kChanged;
            return false;
        }
        written = platform::replaceFileContent(record.path, content, options, &failure);
    } else {
        // Too large to hold in memory: streamed into the file's safe replacement.
        RecordContent content(backup, record.contentOffset, record.contentLength, recordStart, record.hash);
        content.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        written = platform::replaceFileFromDevice(record.path, content, record.contentLength, options, &failure);
        if (!written && !content.failure().isEmpty()) failure.text = content.failure();
    }
    if (!written) *errorText = failure.text;
    return written;
}

LocalText sameInBoth(const QString& text) {
    return {text, text};
}

} // namespace

BackupScan scanBackupFile(const QString& fileName, const ScanProgress& progress, qint64 from, int limit) {
    BackupScan scan;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || (from > 0 && !file.seek(from))) {
        scan.errorText = file.errorString();
        return scan;
    }
    scan.fileSize = file.size();

    FileWindow w(file, from);
    qint64 lastEnd = -1; // where the last record's content ends when not at the end of the file
    for (;;) {
        const qint64 signature = findSignature(w, from);
        if (signature < 0) break;
        const NameRead name = readName(w, signature + backupSignature().size());
        if (name.path.isEmpty()) {
            from = name.next;
            continue;
        }
        if (scan.records.size() >= limit) {
            scan.moreRecords = true;
            lastEnd = signature;
            break;
        }
        if (!scan.records.isEmpty())
            scan.records.last().contentLength = signature - scan.records.last().contentOffset;
        if (progress) progress(signature);
        BackupRecord record;
        record.path = name.path;
        record.contentOffset = name.next;
        scan.records.append(record);
        from = name.next;
    }
    if (w.failed()) {
        // A record cut short by a read error must not be written back as if it were whole.
        scan.errorText = file.errorString();
        scan.records.clear();
        return scan;
    }
    if (!scan.records.isEmpty()) {
        // Without a stop at the limit the scan has read the whole file: its end is the window's.
        const qint64 end = lastEnd >= 0 ? lastEnd : w.end();
        scan.records.last().contentLength = end - scan.records.last().contentOffset;
    }
    scan.ok = true;
    return scan;
}

RestoreQuestion restoreQuestion(const QList<BackupRecord>& records, bool english) {
    static const QString kBreak = QStringLiteral("\n\r");
    const QString count = QString::number(records.size());
    RestoreQuestion q;
    q.caption = QStringLiteral("Obnovení souborů");
    q.buttons = {QStringLiteral("Ano"), QStringLiteral("Ne")};
    if (records.size() == 1)
        q.text = english ? QStringLiteral("Restore the file ") : QStringLiteral("Obnovit soubor ");
    else
        q.text = english ? QStringLiteral("Restore the following ") + count + QStringLiteral(" files:")
                         : QStringLiteral("Obnovit následujících ") + count + QStringLiteral(" souborů:");
    q.text += kBreak;
    for (qsizetype i = 0; i < records.size() && i < kListedPaths; ++i)
        q.text += records[i].path + kBreak;
    if (records.size() > kListedPaths) q.text += QStringLiteral("atd...");
    q.height = 130 + 12 * int(q.text.count(kBreak));
    return q;
}

RestoreOutcome restoreFromBackup(const QString& dataFolder, RestoreHost& host, const RestoreLimits& limits) {
    return restoreFromBackupFile(dataFolder + QDir::separator() + QString::fromLatin1(kBackupFileName), host, limits, {});
}

RestoreOutcome restoreFromBackupFile(const QString& fileName, RestoreHost& host, const RestoreLimits& limits,
                                     const RestoreReview& review) {
    RestoreOutcome outcome;
    // The host lets the window process events between files; a second click must not start a
    // second restore over the first.
    static bool running = false;
    if (running) return outcome;
    running = true;
    struct Reset {
        ~Reset() { running = false; }
    } reset;

    if (!QFileInfo::exists(fileName)) {
        host.disableRestoreButton();
        host.message(sameInBoth(QStringLiteral("soubor se zálohou (") + fileName +
                                QStringLiteral(") nebyl nalezen!")));
        return outcome;
    }

    host.log({QStringLiteral("zkoumám záložní soubor, může to chvíli trvat..."),
              QStringLiteral("Checking backup file, this may take a while ...")},
             true);
    host.showProgress(QFileInfo(fileName).size());
    const RestorePlan plan = planRestore(fileName, [&host](qint64 position) { host.setProgress(position); });
    if (!plan.ok) {
        host.hideProgress();
        host.message({QStringLiteral("Soubor se zálohou (") + fileName + QStringLiteral(") nelze přečíst: ") +
                          plan.errorText,
                      QStringLiteral("Cannot read the backup file (") + fileName + QStringLiteral("): ") +
                          plan.errorText});
        return outcome;
    }
    if (plan.found == 0) {
        host.hideProgress();
        host.message({QStringLiteral("Nebyla nalezena žádná záloha"), QStringLiteral("No backup found")});
        return outcome;
    }

    outcome.records = plan.found;
    outcome.skipped = int(plan.skipped.size());
    const QString found = QString::number(plan.found);
    host.log({QStringLiteral("záložní soubor obsahuje ") + found + QStringLiteral(" souborů"),
              QStringLiteral("the backup contains ") + found + QStringLiteral(" files")},
             true);
    for (const SkippedRecord& skip : plan.skipped)
        host.log({QStringLiteral("přeskakuji ") + printable(skip.path) + QStringLiteral(": ") + skip.reason.cs,
                  QStringLiteral("skipping ") + printable(skip.path) + QStringLiteral(": ") + skip.reason.en},
                 true);

    QList<BackupRecord> reviewed = plan.toRestore;
    if (review && !reviewed.isEmpty()) {
        host.hideProgress();
        if (!review(reviewed)) return outcome;
        outcome.skipped += int(plan.toRestore.size() - reviewed.size());
    }
    const QList<BackupRecord>& records = reviewed;
    if (!records.isEmpty()) {
        const RestoreQuestion question = restoreQuestion(records, host.english());
        host.hideProgress();
        outcome.asked = true;
        Question dialog;
        dialog.caption = question.caption;
        dialog.text = question.text;
        dialog.height = question.height;
        dialog.buttons = question.buttons; // "Ano", "Ne" in both languages, on Yes and No
        dialog.kind = Question::Kind::Confirmation;
        dialog.standardButtons = Question::Yes | Question::No;
        if (host.ask(dialog) != 1) return outcome;
        outcome.accepted = true;

        host.showProgress(records.size());
        QFile backup(fileName);
        const bool opened = backup.open(QIODevice::ReadOnly);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const BackupRecord& record = records[i];
            const QString n = QString::number(i + 1);
            host.log({QStringLiteral("obnovuji ") + n + QLatin1Char(' ') + record.path + QStringLiteral("..."),
                      QStringLiteral("restoring ") + n + QLatin1Char(' ') + record.path + QStringLiteral("...")},
                     true);
            host.setProgress(i + 1);
            host.processEvents();
            // The path is checked again: the question may have been open for a long time.
            std::optional<platform::FileIdentity> current;
            const std::optional<LocalText> refused = refusedRestorePath(record, &current);
            LocalText why;
            if (!opened) {
                why = sameInBoth(backup.errorString());
            } else if (refused) {
                why = *refused;
            } else {
                QString error;
                if (restoreRecord(backup, record, current, limits, &error)) {
                    ++outcome.restored;
                    continue;
                }
                why = sameInBoth(error);
            }
            ++outcome.failed;
            host.log({QStringLiteral(" NELZE ZAPSAT: ") + why.cs, QStringLiteral(" CANNOT WRITE: ") + why.en}, false);
        }
    }

    const QString count = QString::number(records.size());
    if (outcome.failed == 0 && outcome.skipped == 0) {
        host.log({QStringLiteral("úspěšně obnoveno ") + count + QStringLiteral(" souborů"),
                  QStringLiteral("successfully restored ") + count + QStringLiteral(" files")},
                 true);
        host.hideProgress();
        return outcome;
    }
    const QString restored = QString::number(outcome.restored);
    LocalText summary;
    if (outcome.failed == 0) {
        summary = {QStringLiteral("obnoveno ") + restored + QStringLiteral(" souborů"),
                   QStringLiteral("restored ") + restored + QStringLiteral(" files")};
    } else {
        const QString failed = QString::number(outcome.failed);
        summary = {QStringLiteral("obnoveno ") + restored + QStringLiteral(" z ") + count +
                       QStringLiteral(" souborů, ") + failed + QStringLiteral(" se nepodařilo obnovit"),
                   QStringLiteral("restored ") + restored + QStringLiteral(" of ") + count +
                       QStringLiteral(" files, ") + failed + QStringLiteral(" could not be restored")};
    }
    if (outcome.skipped > 0) {
        const QString skipped = QString::number(outcome.skipped);
        summary.cs += QStringLiteral(", přeskočeno ") + skipped;
        summary.en += QStringLiteral(", skipped ") + skipped;
    }
    host.log(summary, true);
    host.hideProgress();
    // The log may be switched off; a partial restore must not pass unnoticed.
    host.message(summary);
    return outcome;
}

} // namespace quorvex::engine
