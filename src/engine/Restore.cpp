#include "engine/Restore.h"

#include "engine/Backup.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

namespace quorvex::engine {

namespace {

constexpr qint64 kBlockSize = 1 << 20;
// Far longer than any path can be; a longer "name" is content that happens to hold a signature.
constexpr qint64 kMaxNameBytes = 128 * 1024;
// Records up to this size are restored from memory; larger ones are streamed.
constexpr qint64 kInMemoryRecord = qint64(64) << 20;
constexpr int kListedPaths = 24;

// A forward-only window over a file, so that a backup of any size is read block by block.
class FileWindow {
public:
    explicit FileWindow(QFile& file) : m_file(file) {}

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

// Writes one record's content back to its path; the file is either replaced completely or
// left as it was.
bool restoreRecord(QFile& backup, const BackupRecord& record, QString* errorText) {
    const QString truncated = QStringLiteral("the backup file ends before the end of this record");
    if (!backup.seek(record.contentOffset)) {
        *errorText = backup.errorString();
        return false;
    }
    if (record.contentLength <= kInMemoryRecord) {
        const QByteArray content = backup.read(record.contentLength);
        if (content.size() != record.contentLength) {
            *errorText = backup.error() != QFileDevice::NoError ? backup.errorString() : truncated;
            return false;
        }
        return platform::replaceFileContent(record.path, content, errorText);
    }
    // Too large to hold in memory: stream it into a sibling temporary file renamed over the path.
    QSaveFile out(record.path);
    if (!out.open(QIODevice::WriteOnly)) {
        *errorText = out.errorString();
        return false;
    }
    for (qint64 left = record.contentLength; left > 0;) {
        const QByteArray block = backup.read(std::min(left, kBlockSize));
        if (block.isEmpty()) {
            *errorText = backup.error() != QFileDevice::NoError ? backup.errorString() : truncated;
            out.cancelWriting();
            return false;
        }
        if (out.write(block) != block.size()) {
            *errorText = out.errorString();
            out.cancelWriting();
            return false;
        }
        left -= block.size();
    }
    if (!out.commit()) {
        *errorText = out.errorString();
        return false;
    }
    return true;
}

LocalText sameInBoth(const QString& text) {
    return {text, text};
}

} // namespace

BackupScan scanBackupFile(const QString& fileName, const ScanProgress& progress) {
    BackupScan scan;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        scan.errorText = file.errorString();
        return scan;
    }
    scan.fileSize = file.size();

    FileWindow w(file);
    qint64 from = 0;
    qint64 lastEnd = -1; // where the last record's content ends when not at the end of the file
    for (;;) {
        const qint64 signature = findSignature(w, from);
        if (signature < 0) break;
        const NameRead name = readName(w, signature + backupSignature().size());
        if (name.path.isEmpty()) {
            from = name.next;
            continue;
        }
        if (scan.records.size() == kMaxRestoredRecords) {
            scan.moreRecords = true;
            lastEnd = signature;
            break;
        }
        if (!scan.records.isEmpty())
            scan.records.last().contentLength = signature - scan.records.last().contentOffset;
        if (progress) progress(signature);
        scan.records.append({name.path, name.next, 0});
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

RestoreOutcome restoreFromBackup(const QString& dataFolder, RestoreHost& host) {
    RestoreOutcome outcome;
    // The host lets the window process events between files; a second click must not start a
    // second restore over the first.
    static bool running = false;
    if (running) return outcome;
    running = true;
    struct Reset {
        ~Reset() { running = false; }
    } reset;

    const QString fileName = dataFolder + QDir::separator() + QString::fromLatin1(kBackupFileName);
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
    const BackupScan scan =
        scanBackupFile(fileName, [&host](qint64 position) { host.setProgress(position); });
    if (!scan.ok) {
        host.hideProgress();
        host.message({QStringLiteral("Soubor se zálohou (") + fileName + QStringLiteral(") nelze přečíst: ") +
                          scan.errorText,
                      QStringLiteral("Cannot read the backup file (") + fileName + QStringLiteral("): ") +
                          scan.errorText});
        return outcome;
    }
    if (scan.records.isEmpty()) {
        host.hideProgress();
        host.message({QStringLiteral("Nebyla nalezena žádná záloha"), QStringLiteral("No backup found")});
        return outcome;
    }

    const QList<BackupRecord>& records = scan.records;
    const QString count = QString::number(records.size());
    outcome.records = int(records.size());
    host.log({QStringLiteral("záložní soubor obsahuje ") + count + QStringLiteral(" souborů"),
              QStringLiteral("the backup contains ") + count + QStringLiteral(" files")},
             true);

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
        QString error = opened ? QString() : backup.errorString();
        if (opened && restoreRecord(backup, record, &error)) {
            ++outcome.restored;
        } else {
            ++outcome.failed;
            host.log({QStringLiteral(" NELZE ZAPSAT: ") + error, QStringLiteral(" CANNOT WRITE: ") + error},
                     false);
        }
    }

    if (outcome.failed == 0) {
        host.log({QStringLiteral("úspěšně obnoveno ") + count + QStringLiteral(" souborů"),
                  QStringLiteral("successfully restored ") + count + QStringLiteral(" files")},
                 true);
        host.hideProgress();
        return outcome;
    }
    const QString restored = QString::number(outcome.restored);
    const QString failed = QString::number(outcome.failed);
    const LocalText summary{
        QStringLiteral("obnoveno ") + restored + QStringLiteral(" z ") + count +
            QStringLiteral(" souborů, ") + failed + QStringLiteral(" se nepodařilo obnovit"),
        QStringLiteral("restored ") + restored + QStringLiteral(" of ") + count + QStringLiteral(" files, ") +
            failed + QStringLiteral(" could not be restored")};
    host.log(summary, true);
    host.hideProgress();
    // The log may be switched off; a partial restore must not pass unnoticed.
    host.message(summary);
    return outcome;
}

} // namespace quorvex::engine
