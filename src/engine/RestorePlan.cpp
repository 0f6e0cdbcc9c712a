#include "engine/RestorePlan.h"

#include "engine/Backup.h"
#include "engine/BackupIndex.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quorvex::engine {

namespace {

constexpr qint64 kBlockSize = 1 << 20;

const LocalText kNotFinished{QStringLiteral("záznam v záloze nebyl dokončen"),
                             QStringLiteral("the backup record was never finished")};
const LocalText kNotChanged{QStringLiteral("soubor nebyl změněn"), QStringLiteral("the file was not changed")};
const LocalText kIncomplete{QStringLiteral("záznam v záloze není celý"),
                            QStringLiteral("the backup record is incomplete")};
const LocalText kDamaged{QStringLiteral("záznam v záloze je poškozený"), QStringLiteral("the backup record is damaged")};
const LocalText kOlderUnusable{QStringLiteral("starší záznam tohoto souboru nelze použít"),
                               QStringLiteral("an older record of this file cannot be used")};
const LocalText kControl{QStringLiteral("cesta obsahuje řídicí znaky"),
                         QStringLiteral("the path contains control characters")};
const LocalText kNotAbsolute{QStringLiteral("cesta není absolutní"), QStringLiteral("the path is not absolute")};
const LocalText kDots{QStringLiteral("cesta obsahuje části \".\", \"..\" nebo prázdné"),
                      QStringLiteral("the path contains \".\", \"..\" or empty parts")};
const LocalText kThroughLink{QStringLiteral("cesta vede přes symbolický odkaz"),
                             QStringLiteral("the path leads through a symbolic link")};
const LocalText kLinkMoved{QStringLiteral("symbolický odkaz v cestě vede jinam než při zálohování"),
                           QStringLiteral("a symbolic link in the path leads elsewhere than at backup time")};

LocalText cannotCheck(int error) {
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    return {QStringLiteral("cestu nelze ověřit: ") + reason, QStringLiteral("cannot check the path: ") + reason};
}

// The path with every link resolved; for a file that does not exist, its folder's.
QString resolvedNow(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

// A record found in the backup, with what keeps it from being restored whatever its path says.
struct Candidate {
    BackupRecord record;
    platform::FileIdentity identity; // at backup time; zero when unknown
    std::optional<LocalText> problem;
    // The problem says nothing about the file's older content (the run never changed it after
    // this record, or never got to write the record whole).
    bool harmless = false;
};

bool hashMatches(QFile& file, const BackupIndexEntry& e) {
    if (!file.seek(e.offset)) return false;
    QCryptographicHash hash(kBackupRecordHash);
    for (qint64 left = e.length; left > 0;) {
        const QByteArray block = file.read(std::min(left, kBlockSize));
        if (block.isEmpty()) return false;
        hash.addData(block);
        left -= block.size();
    }
    return hash.result() == e.hash;
}

Candidate fromIndex(QFile& file, qint64 fileSize, const BackupIndexEntry& e) {
    Candidate c;
    const qint64 startSize = backupRecordStart(e.path).size();
    c.record.path = e.path;
    c.record.indexed = true;
    c.record.recordOffset = e.offset;
    c.record.contentOffset = e.offset + startSize;
    c.record.contentLength = std::max<qint64>(0, e.length - startSize);
    c.record.hash = e.hash;
    c.record.canonicalPath = e.canonicalPath;
    c.identity = e.identity;
    if (!e.committed) {
        c.problem = kNotChanged;
        c.harmless = true;
    } else if (e.length < startSize || e.offset > fileSize - e.length) {
        c.problem = kIncomplete;
    } else if (!hashMatches(file, e)) {
        c.problem = kDamaged;
    }
    return c;
}

// The records as the index knows them, then whatever the backup holds behind the last of them:
// records the run started but never finished.
bool candidatesFromIndex(const QString& fileName, QFile& file, qint64 fileSize, const BackupIndex& index,
                         const ScanProgress& progress, QList<Candidate>* out, QString* errorText) {
    qint64 tail = index.headerLine.size();
    for (const BackupIndexEntry& e : index.entries) {
        if (progress) progress(std::min(e.offset, fileSize));
        out->append(fromIndex(file, fileSize, e));
        tail = std::max(tail, e.offset + e.length);
    }
    if (tail >= fileSize) return true;
    const BackupScan rest = scanBackupFile(fileName, progress, tail);
    if (!rest.ok) {
        *errorText = rest.errorText;
        return false;
    }
    for (const BackupRecord& r : rest.records) {
        Candidate c;
        c.record = r;
        c.problem = kNotFinished;
        c.harmless = true;
        out->append(c);
    }
    return true;
}

// One file under the names a restore may meet it by: with the index its device and inode or its
// resolved path, else the path as written.
class SeenFiles {
public:
    enum class State { New, Restored, Blocked };

    State state(const Candidate& c) const {
        if (c.identity.inode != 0 && m_identities.contains(key(c.identity)))
            return m_identities.value(key(c.identity));
        if (!c.record.canonicalPath.isEmpty() && m_paths.contains(c.record.canonicalPath))
            return m_paths.value(c.record.canonicalPath);
        return m_paths.value(c.record.path, State::New);
    }
    void set(const Candidate& c, State s) {
        if (c.identity.inode != 0) m_identities.insert(key(c.identity), s);
        if (!c.record.canonicalPath.isEmpty()) m_paths.insert(c.record.canonicalPath, s);
        m_paths.insert(c.record.path, s);
    }

private:
    static QPair<quint64, quint64> key(const platform::FileIdentity& id) {
        return {quint64(id.device), quint64(id.inode)};
    }
    QHash<QPair<quint64, quint64>, State> m_identities;
    QHash<QString, State> m_paths;
};

} // namespace

std::optional<LocalText> refusedRestorePath(const BackupRecord& record, std::optional<platform::FileIdentity>* current) {
    const QString& path = record.path;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return kControl;
    if (!path.startsWith(QLatin1Char('/'))) return kNotAbsolute;
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return kDots;

    // Each part as it is on disk, so that a link anywhere on the way shows.
    QByteArray prefix;
    bool throughLink = false;
    for (const QString& part : parts) {
        prefix += '/' + QFile::encodeName(part);
        struct stat st {};
        if (::lstat(prefix.constData(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) break; // nothing further exists
            return cannotCheck(errno);
        }
        if (S_ISLNK(st.st_mode)) {
            throughLink = true;
            break;
        }
    }
    if (throughLink) {
        if (!record.indexed) return kThroughLink;
        if (record.canonicalPath.isEmpty() || resolvedNow(path) != record.canonicalPath) return kLinkMoved;
    }
    if (current) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            *current = platform::FileIdentity{st.st_dev, st.st_ino};
        else
            current->reset();
    }
    return std::nullopt;
}

RestorePlan planRestore(const QString& backupFileName, const ScanProgress& progress) {
    RestorePlan plan;
    QFile file(backupFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        plan.errorText = file.errorString();
        return plan;
    }
    const qint64 fileSize = file.size();

    // The index belongs to this backup only when the backup starts with the header line it names.
    const std::optional<BackupIndex> index = readBackupIndex(backupIndexPath(backupFileName));
    plan.indexed = index && file.read(index->headerLine.size()) == index->headerLine;

    QList<Candidate> candidates;
    if (plan.indexed) {
        if (!candidatesFromIndex(backupFileName, file, fileSize, *index, progress, &candidates, &plan.errorText))
            return plan;
    } else {
        const BackupScan scan = scanBackupFile(backupFileName, progress);
        if (!scan.ok) {
            plan.errorText = scan.errorText;
            return plan;
        }
        for (const BackupRecord& r : scan.records)
            candidates.append({r, {}, std::nullopt, false});
    }
    plan.found = int(candidates.size());

    SeenFiles seen;
    for (const Candidate& c : candidates) {
        const SeenFiles::State state = seen.state(c);
        if (state == SeenFiles::State::Restored) continue; // an older record of the file is restored
        std::optional<LocalText> problem = c.problem;
        if (!problem && state == SeenFiles::State::Blocked) problem = kOlderUnusable;
        if (!problem) problem = refusedRestorePath(c.record);
        if (problem) {
            // A later record of a file whose older content is lost would put back a state the
            // file had only in the middle of the run.
            if (!c.harmless) seen.set(c, SeenFiles::State::Blocked);
            plan.skipped.append({c.record.path, *problem});
            continue;
        }
        seen.set(c, SeenFiles::State::Restored);
        plan.toRestore.append(c.record);
    }
    plan.ok = true;
    return plan;
}

} // namespace quorvex::engine
