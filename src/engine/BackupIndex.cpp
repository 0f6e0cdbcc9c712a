/*
 * Writes and reads the text index kept beside a backup file. Each writer function builds one line
 * body and passes it to sealed, which adds a shortened SHA-1 check and an LF; the reader undoes
 * this with openLine, then turns the fields into numbers, raw hashes and paths. readBackupIndex
 * accepts the file only if its first line has the right magic and version. It then reads record
 * and commit lines until the first damaged one, and ties each commit mark to its record through a
 * map from id to position. describeBackedUpFile fills in the identity fields that an entry line
 * later carries.
 */
#include "engine/BackupIndex.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <limits>

#include <sys/stat.h>

namespace quorvex::engine {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QXIDX");
const QByteArray kVersion = QByteArrayLiteral("1");
// Far longer than a line with two paths of the longest length a path may have.
constexpr qint64 kMaxLine = 256 * 1024;

// The check is the first 16 hex digits of the digest, compared as text, so the lower-case hex that
// toHex produces must be the same on both sides.
QByteArray lineCheck(QByteArrayView body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(16);
}

QByteArray sealed(const QByteArray& body) {
    // openLine splits at the last blank. The check contains no blank, so that split finds the
    // right place even when the body has many fields.
    return body + ' ' + lineCheck(body) + '\n';
}

QByteArray pathField(const QString& path) {
    // An empty path becomes "-" because an empty field would put two blanks in a row and shift
    // every later field. Standard Base64 never produces "-", so the two cannot be confused.
    return path.isEmpty() ? QByteArray("-") : path.toUtf8().toBase64();
}

// The line's fields without its check, or nothing when the line is cut off or damaged.
std::optional<QList<QByteArray>> openLine(const QByteArray& line) {
    // A line without an LF is treated as damaged. It is either the unfinished last line of a
    // killed run or a line longer than kMaxLine that readLine cut off.
    if (!line.endsWith('\n')) return std::nullopt;
    const QByteArray text = line.chopped(1);
    const qsizetype blank = text.lastIndexOf(' ');
    // A line with no blank, or one whose body would be empty, is rejected here.
    if (blank <= 0) return std::nullopt;
    const QByteArray body = text.left(blank);
    if (text.mid(blank + 1) != lineCheck(body)) return std::nullopt;
    // split keeps empty fields, so doubled blanks give extra fields and fail the field counts the
    // callers check.
    return body.split(' ');
}

std::optional<qint64> number(const QByteArray& field) {
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    // Negative values are rejected, so an entry's id, offset and length are never below zero.
    if (!ok || value < 0) return std::nullopt;
    return value;
}

std::optional<QString> path(const QByteArray& field) {
    if (field == "-") return QString();
    // A field with bad Base64, or one that decodes to invalid UTF-8, fails the whole entry instead
    // of giving a garbled path.
    const auto decoded = QByteArray::fromBase64Encoding(field, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(decoded.decoded);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

std::optional<BackupIndexEntry> entryFrom(const QList<QByteArray>& f) {
    // Nine fields: the tag "R" and the eight values backupIndexEntryLine writes, in the same
    // order.
    if (f.size() != 9 || f[0] != "R") return std::nullopt;
    const auto id = number(f[1]);
    const auto offset = number(f[2]);
    const auto length = number(f[3]);
    const QByteArray hash = QByteArray::fromHex(f[4]);
    bool devOk = false, inoOk = false;
    const qulonglong device = f[5].toULongLong(&devOk);
    const qulonglong inode = f[6].toULongLong(&inoOk);
    const auto recordPath = path(f[7]);
    const auto canonical = path(f[8]);
    // The id must fit an int because it is stored as one and used as a map key. The raw hash must
    // have exactly the digest length of kBackupRecordHash.
    if (!id || *id > std::numeric_limits<int>::max() || !offset || !length ||
        hash.size() != QCryptographicHash::hashLength(kBackupRecordHash) || !devOk || !inoOk || !recordPath ||
        !canonical)
        return std::nullopt;
    BackupIndexEntry e;
    e.id = int(*id);
    e.offset = *offset;
    e.length = *length;
    e.hash = hash;
    e.identity = {dev_t(device), ino_t(inode)};
    e.path = *recordPath;
    e.canonicalPath = *canonical;
    return e;
}

} // namespace

QString backupIndexPath(const QString& backupFileName) {
    const QFileInfo info(backupFileName);
    // completeBaseName drops only the last suffix, so "a.b.dat" gives "a.b.idx".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".idx"));
}

QByteArray backupIndexHeader(QByteArrayView headerLine) {
    // The header line is hex-encoded because it holds CR LF and may hold blanks, which would break
    // the line and field structure.
    return sealed(kMagic + ' ' + kVersion + ' ' + headerLine.toByteArray().toHex());
}

QByteArray backupIndexEntryLine(const BackupIndexEntry& e) {
    QByteArray body = "R ";
    body += QByteArray::number(e.id) + ' ' + QByteArray::number(e.offset) + ' ' + QByteArray::number(e.length) +
            ' ' + e.hash.toHex() + ' ' + QByteArray::number(qulonglong(e.identity.device)) + ' ' +
            QByteArray::number(qulonglong(e.identity.inode)) + ' ' + pathField(e.path) + ' ' +
            pathField(e.canonicalPath);
    return sealed(body);
}

QByteArray backupIndexCommitLine(int id) {
    return sealed("C " + QByteArray::number(id));
}

QByteArray backupRecordHash(QByteArrayView recordStart, QByteArrayView content) {
    QCryptographicHash hash(kBackupRecordHash);
    hash.addData(recordStart);
    hash.addData(content);
    return hash.result();
}

void describeBackedUpFile(const QString& path, BackupIndexEntry* entry) {
    struct stat st {};
    // When stat fails, the entry keeps the identity and canonical path it already had.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return;
    entry->identity = {st.st_dev, st.st_ino};
    entry->canonicalPath = QFileInfo(path).canonicalFilePath();
}

std::optional<BackupIndex> readBackupIndex(const QString& fileName, int maxEntries) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;

    // Reads are bounded by kMaxLine, so a binary or foreign file cannot force one unbounded
    // allocation.
    const auto first = openLine(file.readLine(kMaxLine));
    if (!first || first->size() != 3 || (*first)[0] != kMagic || (*first)[1] != kVersion) return std::nullopt;
    BackupIndex index;
    index.headerLine = QByteArray::fromHex((*first)[2]);
    // An empty header can match no backup, so such an index counts as absent.
    if (index.headerLine.isEmpty()) return std::nullopt;

    QHash<int, qsizetype> byId;
    while (!file.atEnd()) {
        const auto fields = openLine(file.readLine(kMaxLine));
        if (!fields) break;
        if (fields->size() == 2 && (*fields)[0] == "C") {
            const auto id = number((*fields)[1]);
            // A commit mark for an id the map lacks is skipped without ending the read. This
            // includes ids of entries dropped by maxEntries.
            if (id && byId.contains(int(*id))) index.entries[byId.value(int(*id))].committed = true;
            continue;
        }
        const auto entry = entryFrom(*fields);
        if (!entry) break;
        // An id written twice cannot come from a run; the first one stands.
        if (byId.contains(entry->id) || (maxEntries >= 0 && index.entries.size() >= maxEntries)) continue;
        byId.insert(entry->id, index.entries.size());
        index.entries.append(*entry);
    }
    return index;
}

} // namespace quorvex::engine
