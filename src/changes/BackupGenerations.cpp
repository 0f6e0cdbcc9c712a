/*
 * Keeps earlier copies of a backup file as time-stamped generation folders in a store beside it,
 * and reads them back for a restore. keepGeneration copies the backup, its index and the run and
 * written notes into a new folder named by the backup's modification time, then trimGenerations
 * deletes the oldest folders while the count or byte limits from generationLimits are exceeded.
 * listGenerations reads those folders back newest first. During a restore, changedFilesReview runs
 * filesChangedSince, which compares each record's present file size and SHA-256 with the written
 * note, and asks once through a callback. changedFilesQuestion and changedFilesAnswer build the
 * bilingual dialog and map its button index back to an answer.
 */
#include "changes/BackupGenerations.h"

#include "engine/Backup.h"
#include "engine/BackupIndex.h"
#include "settings/ExtraSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvex::changes {

namespace {

// Paths shown in the changed-files question before the list is cut short with "atd...".
constexpr int kListedPaths = 24;
// Folder names start with this 19-character stamp. Readers parse only that prefix, so a suffix
// such as "-1", added on a name collision, still counts as a generation.
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// completeBaseName drops only the last suffix, so ".../qx_zaloha.dat" with ".run" gives
// ".../qx_zaloha.run" in the same folder.
QString sibling(const QString& backupFileName, const char* suffix) {
    const QFileInfo info(backupFileName);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(suffix);
}

QString storeOf(const QString& backupFileName) {
    return QFileInfo(backupFileName).absolutePath() + QLatin1Char('/') + QLatin1String(kGenerationFolder);
}

// The generation folders, oldest first (their names sort by time).
QStringList generationFolders(const QString& backupFileName) {
    const QString store = storeOf(backupFileName);
    // The stamps are zero-padded and fixed-width, so sorting by name is oldest first. Folders
    // whose prefix does not parse as a stamp are ignored.
    QStringList names = QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList folders;
    for (const QString& name : names)
        if (QDateTime::fromString(name.left(kStampFormat.size()), kStampFormat).isValid())
            folders.append(store + QLatin1Char('/') + name);
    return folders;
}

qint64 folderBytes(const QString& folder) {
    qint64 total = 0;
    // Counts only the files directly in the folder, hidden ones included; subfolders add nothing.
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) total += file.size();
    return total;
}

int changedFileCount(const QString& backupFile) {
    // When an index can be read, only its committed entries count. Without one, every record the
    // scanner finds counts.
    if (const auto index = engine::readBackupIndex(engine::backupIndexPath(backupFile))) {
        int committed = 0;
        for (const engine::BackupIndexEntry& entry : index->entries)
            if (entry.committed) ++committed;
        return committed;
    }
    const engine::BackupScan scan = engine::scanBackupFile(backupFile);
    return int(scan.records.size());
}

QByteArray sha256(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// The file's present size and hash; false when it cannot be read.
bool currentContent(const QString& path, WrittenFile* out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the whole file through the hash. A read error returns false, which filesChangedSince
    // treats as changed.
    if (!hash.addData(&file)) return false;
    out->size = file.size();
    out->sha256 = hash.result();
    return true;
}

} // namespace

GenerationLimits generationLimits(const QString& configPath) {
    GenerationLimits limits;
    limits.count = settings::readExtraInt(configPath, settings::kBackupGenerationsKey, settings::kDefaultBackupGenerations);
    // The megabyte value is widened to qint64 before the shift by 20, so 4096 MB gives 4294967296
    // bytes without overflowing int.
    limits.bytes = qint64(settings::readExtraInt(configPath, settings::kBackupGenerationsMbKey,
                                                 settings::kDefaultBackupGenerationsMb)) << 20;
    return limits;
}

QString runNotePath(const QString& backupFileName) { return sibling(backupFileName, ".run"); }

QString writtenNotePath(const QString& backupFileName) { return sibling(backupFileName, ".written"); }

QByteArray writtenNoteLine(const QString& path, QByteArrayView content) {
    // The path is Base64-encoded so that spaces in it cannot break the split on ' ' in
    // readWrittenNote. The size is that of the written content.
    return path.toUtf8().toBase64() + ' ' + QByteArray::number(content.size()) + ' ' + sha256(content).toHex() + '\n';
}

QHash<QString, WrittenFile> readWrittenNote(const QString& fileName) {
    QHash<QString, WrittenFile> written;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return written;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // This also skips the empty piece after the final '\n'.
        if (fields.size() != 3) continue; // the last line, cut short by a killed run
        bool ok = false;
        WrittenFile entry;
        entry.size = fields[1].toLongLong(&ok);
        entry.sha256 = QByteArray::fromHex(fields[2]);
        // A SHA-256 digest is 32 raw bytes; a bad size or bad hex drops the line. A later line for
        // the same path replaces the earlier one through insert.
        if (!ok || entry.sha256.size() != 32) continue;
        written.insert(QString::fromUtf8(QByteArray::fromBase64(fields[0])), entry);
    }
    return written;
}

QList<BackupGeneration> listGenerations(const QString& backupFileName) {
    QList<BackupGeneration> generations;
    const QStringList folders = generationFolders(backupFileName);
    const QString name = QFileInfo(backupFileName).fileName();
    // Reverse iteration gives newest first. A folder without the backup file is left out, although
    // trimming still counts its bytes.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        BackupGeneration g;
        g.folder = *it;
        g.backupFile = g.folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(g.backupFile)) continue;
        g.time = QDateTime::fromString(QFileInfo(g.folder).fileName().left(kStampFormat.size()), kStampFormat);
        g.fileCount = changedFileCount(g.backupFile);
        QFile note(runNotePath(g.backupFile));
        if (note.open(QIODevice::ReadOnly)) g.findText = QString::fromUtf8(note.readAll());
        g.bytes = folderBytes(g.folder);
        generations.append(g);
    }
    return generations;
}

bool keepGeneration(const QString& backupFileName, const GenerationLimits& limits, QString* errorText) {
    const QFileInfo info(backupFileName);
    // Nothing to keep, and no trimming happens, for a missing or empty backup.
    if (!info.isFile() || info.size() == 0) return true;
    // A count of zero or less keeps nothing, and a backup bigger than the byte limit could never
    // fit. Trimming still runs so that lowered limits take effect.
    if (limits.count <= 0 || info.size() > limits.bytes) {
        trimGenerations(backupFileName, limits);
        return true;
    }
    const QString base = storeOf(backupFileName) + QLatin1Char('/') + info.lastModified().toString(kStampFormat);
    QString folder = base;
    // On a stamp collision the candidates go base, base-1, base-2 and so on, up to the first name
    // that does not exist.
    for (int n = 1; QFileInfo::exists(folder); ++n) folder = base + QLatin1Char('-') + QString::number(n);
    if (!QDir().mkpath(folder)) {
        if (errorText) *errorText = QStringLiteral("cannot create ") + folder;
        return false;
    }
    // The copies hold other files' contents: private, as the backup itself.
    QFile::setPermissions(storeOf(backupFileName), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Owner-only access on the store and the new folder; each copied file gets owner read and
    // write below.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList sources{backupFileName, engine::backupIndexPath(backupFileName), runNotePath(backupFileName),
                              writtenNotePath(backupFileName)};
    for (const QString& source : sources) {
        if (!QFileInfo::exists(source)) continue;
        QFile from(source);
        const QString target = folder + QLatin1Char('/') + QFileInfo(source).fileName();
        // The target folder is new, so copy does not meet an existing file. On any failure the
        // whole folder is removed, leaving no partial generation behind.
        if (!from.copy(target)) {
            if (errorText) *errorText = from.errorString();
            QDir(folder).removeRecursively();
            return false;
        }
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    trimGenerations(backupFileName, limits);
    return true;
}

void trimGenerations(const QString& backupFileName, const GenerationLimits& limits) {
    QStringList folders = generationFolders(backupFileName);
    QList<qint64> sizes;
    qint64 total = 0;
    for (const QString& folder : folders) {
        sizes.append(folderBytes(folder));
        total += sizes.last();
    }
    // Removes oldest first from the ascending list. With count 5 and 7 folders, two go; then more
    // go while the total bytes exceed the limit. A negative count acts as 0.
    while (!folders.isEmpty() && (folders.size() > std::max(limits.count, 0) || total > limits.bytes)) {
        QDir(folders.takeFirst()).removeRecursively();
        total -= sizes.takeFirst();
    }
}

QStringList filesChangedSince(const QList<engine::BackupRecord>& records, const QHash<QString, WrittenFile>& written) {
    QStringList changed;
    for (const engine::BackupRecord& record : records) {
        const auto entry = written.constFind(record.path);
        WrittenFile now;
        const bool readable = currentContent(record.path, &now);
        // A record counts as changed if it has no note entry, is unreadable (for example deleted),
        // or differs in size or hash.
        if (entry == written.constEnd() || !readable || now.size != entry->size || now.sha256 != entry->sha256)
            changed.append(record.path);
    }
    return changed;
}

engine::RestoreReview changedFilesReview(const QHash<QString, WrittenFile>& written,
                                         std::function<ChangedFilesAnswer(const QStringList& changed)> ask) {
    // written and ask are captured by value, so the review can outlive the caller's hash.
    // Returning false cancels the restore.
    return [written, ask = std::move(ask)](QList<engine::BackupRecord>& records) {
        const QStringList changed = filesChangedSince(records, written);
        if (changed.isEmpty()) return true;
        switch (ask(changed)) {
        case ChangedFilesAnswer::Overwrite:
            return true;
        case ChangedFilesAnswer::Skip:
            // Skip removes the changed records in place, so the restore writes only unchanged
            // files.
            records.removeIf([&changed](const engine::BackupRecord& r) { return changed.contains(r.path); });
            return true;
        case ChangedFilesAnswer::Cancel:
            break;
        }
        return false;
    };
}

ChangedFilesQuestion changedFilesQuestion(const QStringList& changed) {
    ChangedFilesQuestion q;
    q.caption = {QStringLiteral("Obnovení starší zálohy"), QStringLiteral("Restoring an earlier backup")};
    const QString count = QString::number(changed.size());
    q.text = {QStringLiteral("Od této zálohy se změnilo ") + count + QStringLiteral(" souborů:\n"),
              QString(count + QStringLiteral(" files have changed since this backup:\n"))};
    QString list;
    // Both languages share one list, cut at kListedPaths entries.
    for (qsizetype i = 0; i < changed.size() && i < kListedPaths; ++i) list += changed[i] + QLatin1Char('\n');
    if (changed.size() > kListedPaths) list += QStringLiteral("atd...\n");
    q.text.cs += list + QStringLiteral("\nPřepsat je zálohou, přeskočit je, nebo obnovení zrušit?");
    q.text.en += list + QStringLiteral("\nOverwrite them with the backup, skip them, or cancel the restore?");
    q.buttons = {{QStringLiteral("Přepsat"), QStringLiteral("Overwrite")},
                 {QStringLiteral("Přeskočit"), QStringLiteral("Skip")},
                 {QStringLiteral("Zrušit"), QStringLiteral("Cancel")}};
    return q;
}

// Dialog index 1 is Overwrite and 2 is Skip; every other value, 0 included, cancels.
ChangedFilesAnswer changedFilesAnswer(int dialogAnswer) {
    switch (dialogAnswer) {
    case 1:
        return ChangedFilesAnswer::Overwrite;
    case 2:
        return ChangedFilesAnswer::Skip;
    default:
        return ChangedFilesAnswer::Cancel;
    }
}

} // namespace quorvex::changes
