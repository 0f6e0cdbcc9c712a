/*
 * Replaces the program file on disk with a downloaded version in two phases. In staging, the
 * download is checked and then copied or extracted into a temporary folder beside the program. In
 * placing, files are renamed into place. stageArchive checks every ZIP entry before it writes
 * anything, then extracts the entries into a Staging, and installUpdate tests the candidate with
 * executableFor. The renames go through Moves, which records each step so that undo can reverse
 * them in the opposite order; files the update displaces wait in the temporary folder and are
 * deleted with it when installUpdate returns.
 */
#include "update/UpdateInstall.h"

#include "settings/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace quorvex::update {

namespace {

using Status = InstallOutcome::Status;

// The first 64 bytes are enough for the ELF fields that executableFor reads; an unreadable file
// gives an empty array, which executableFor rejects.
QByteArray fileHeader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(64);
}

// access checks write permission with the real user ID against the file's mode and ownership,
// without writing anything.
bool writable(const QString& path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; }

// An extracted file other than the program, later renamed to `name` under the program folder with
// mode 0755 when executable, else 0644.
struct StagedFile {
    QString name;   // relative path inside the program folder, "/" separated
    QString staged; // where it waits
    bool executable = false;
};

// The extracted program (or the copied download) kept apart from every other extracted file of one
// install.
struct Staging {
    QString candidateStaged;
    QList<StagedFile> others;
};

// One entry name checked as a relative path that stays inside the folder.
bool safeEntryName(const QString& name) {
    // Rejects an empty name, an absolute path, any backslash and a drive prefix such as C:;
    // "a/./b" passes, while "a/../b" and ".." do not.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return false; // a drive letter
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String("..")) return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

// zip_discard closes the archive without writing anything back, which is all a read-only archive
// needs.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Reads the whole archive into `root`, after every entry has passed the checks.
InstallOutcome stageArchive(const QString& archivePath, const QString& programName, const QString& programFolder,
                            const QString& root, Staging& staging) {
    InstallOutcome outcome;
    // Every early return below reports BadArchive; only a complete extraction switches the status
    // to Installed.
    outcome.status = Status::BadArchive;
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        outcome.detail = QStringLiteral("not a valid ZIP archive");
        return outcome;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // A negative count is libzip's error value.
    if (count < 0 || count > kMaxArchiveEntries) {
        outcome.detail = QStringLiteral("too many entries");
        return outcome;
    }

    struct Entry {
        zip_uint64_t index;
        QString name;
        bool folder;
        bool executable;
        zip_uint64_t size;
    };
    QList<Entry> entries;
    qint64 total = 0;
    int candidate = -1;
    // This first pass reads metadata only, so a refused entry stops the install before any file is
    // written to the staging folder.
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
            outcome.detail = QStringLiteral("unreadable entry");
            return outcome;
        }
        const QString name = QString::fromUtf8(st.name);
        if (!safeEntryName(name)) {
            outcome.detail = QStringLiteral("refused entry name: ") + name;
            return outcome;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes);
        const bool folder = name.endsWith(QLatin1Char('/'));
        bool executable = false;
        if (system == ZIP_OPSYS_UNIX) {
            // For Unix-made entries the upper 16 bits of the external attributes hold st_mode. A
            // type of 0 means none was recorded and is accepted. Any execute bit makes the entry
            // executable: 0100755 is, 0100644 is not.
            const mode_t mode = mode_t(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                outcome.detail = QStringLiteral("refused entry (a link or a special file): ") + name;
                return outcome;
            }
            executable = (mode & 0111) != 0;
        }
        // The limit counts declared sizes; the extraction loop holds each file to exactly its
        // declared size, so the real total cannot exceed it either.
        total += qint64(st.size);
        if (total > kMaxUnpackedBytes) {
            outcome.detail = QStringLiteral("the archive unpacks too large");
            return outcome;
        }
        entries.append({i, name, folder, executable, st.size});
        // The last matching non-folder entry wins: with bin/quorvex and then quorvex, the second
        // becomes the candidate and the first goes among the other files.
        if (!folder && name.section(QLatin1Char('/'), -1) == programName) candidate = int(entries.size() - 1);
    }
    if (candidate >= 0) outcome.candidate = QDir(programFolder).filePath(entries.at(candidate).name);
    if (candidate < 0) {
        outcome.detail = QStringLiteral("no program named ") + programName + QStringLiteral(" in the archive");
        return outcome;
    }

    for (int n = 0; n < entries.size(); ++n) {
        const Entry& e = entries.at(n);
        const QString target = root + QLatin1Char('/') + e.name;
        if (e.folder) {
            if (!QDir().mkpath(target)) {
                outcome.detail = QStringLiteral("cannot create ") + target;
                return outcome;
            }
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            outcome.detail = QStringLiteral("cannot create ") + QFileInfo(target).absolutePath();
            return outcome;
        }
        zip_file_t* in = zip_fopen_index(archive.get(), e.index, 0);
        QFile out(target);
        // NewOnly fails when the target exists, so a file name that appears twice in the archive
        // stops the extraction.
        if (in == nullptr || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (in) zip_fclose(in);
            outcome.detail = QStringLiteral("cannot extract ") + e.name;
            return outcome;
        }
        char buffer[65536];
        zip_uint64_t written = 0;
        bool ok = true;
        for (;;) {
            const zip_int64_t got = zip_fread(in, buffer, sizeof buffer);
            if (got < 0) ok = false;
            if (got <= 0) break;
            written += zip_uint64_t(got);
            // More bytes than declared, fewer (checked after the loop), a read error or a short
            // write fail the entry.
            if (written > e.size || out.write(buffer, got) != got) {
                ok = false;
                break;
            }
        }
        zip_fclose(in);
        if (!out.flush() || written != e.size) ok = false;
        out.close();
        if (!ok) {
            outcome.detail = QStringLiteral("cannot extract ") + e.name;
            return outcome;
        }
        // The candidate is placed by its own steps later; every other file keeps its path relative
        // to the program folder.
        if (n == candidate) staging.candidateStaged = target;
        else staging.others.append({e.name, target, e.executable});
    }
    outcome.status = Status::Installed;
    return outcome;
}

// The moves of an install, undone in reverse order on failure.
class Moves {
public:
    // rename within one file system replaces the target in one step. Only successful moves are
    // recorded, so undo never reverses a move that did not happen.
    bool move(const QString& from, const QString& to) {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
            m_error = QStringLiteral("cannot move ") + from + QStringLiteral(" to ") + to + QStringLiteral(": ") +
                      QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_done.append({from, to});
        return true;
    }
    bool makeFolder(const QString& folder) {
        if (QFileInfo(folder).isDir()) return true;
        // Creates missing parents first, recursively, and records each created folder with an
        // empty source so undo removes it; an existing folder is not recorded.
        if (!makeFolder(QFileInfo(folder).absolutePath())) return false;
        if (!QDir().mkdir(folder)) {
            m_error = QStringLiteral("cannot create ") + folder;
            return false;
        }
        m_done.append({QString(), folder});
        return true;
    }
    void undo() {
        // Reverse order matters. A created folder is removed only after the files moved into it
        // have left, and the new program leaves the program path before the old one is renamed
        // back. Failures of undo itself are not reported.
        for (qsizetype i = m_done.size() - 1; i >= 0; --i) {
            const auto& [from, to] = m_done.at(i);
            if (from.isEmpty()) QDir().rmdir(to);
            else ::rename(QFile::encodeName(to).constData(), QFile::encodeName(from).constData());
        }
        m_done.clear();
    }
    QString error() const { return m_error; }

private:
    QList<std::pair<QString, QString>> m_done;
    QString m_error;
};

} // namespace

bool executableFor(const QByteArray& header, const QByteArray& runningHeader) {
    // Needs at least 20 bytes and the ELF magic. Byte 5 gives the byte order (1 is little-endian)
    // for reading the type at bytes 16 and 17. Little-endian bytes 03 00 give 3 and pass; the same
    // bytes read big-endian give 0x0300 and fail.
    if (header.size() < 20 || !header.startsWith("\x7f" "ELF")) return false;
    const quint16 low = quint8(header.at(16));
    const quint16 high = quint8(header.at(17));
    const quint16 elfType = header.at(5) == 1 ? quint16(low | high << 8) : quint16(low << 8 | high);
    if (elfType != 2 && elfType != 3) return false; // an executable or a position-independent one
    // When the running program is unreadable, only the type is checked; otherwise class (byte 4),
    // byte order (byte 5) and machine (bytes 18 and 19) must all match.
    if (runningHeader.size() < 20 || !runningHeader.startsWith("\x7f" "ELF")) return true;
    return header.at(4) == runningHeader.at(4) && header.at(5) == runningHeader.at(5) &&
           header.mid(18, 2) == runningHeader.mid(18, 2);
}

bool systemInstall(const QString& programPath) {
    const QString path = QFileInfo(programPath).absoluteFilePath();
    // /usr/bin/x always counts as a system install; /usr/local/bin/x counts only when a write
    // check below fails.
    if (path.startsWith(QLatin1String("/usr/")) && !path.startsWith(QLatin1String("/usr/local/"))) return true;
    return !writable(QFileInfo(path).absolutePath()) || (QFileInfo::exists(path) && !writable(path));
}

InstallOutcome installUpdate(const QString& programPath, const QString& downloadFile) {
    InstallOutcome outcome;
    const QFileInfo program(programPath);
    const QString folder = program.absolutePath();
    const QString programName = program.fileName();
    if (systemInstall(programPath)) {
        outcome.status = Status::SystemInstall;
        return outcome;
    }
    // Read now, because the program file is renamed aside later.
    const QByteArray runningHeader = fileHeader(programPath);

    // Everything waits in a folder beside the program (same file system, so the moves into
    // place are renames that cannot be cut half way).
    QTemporaryDir staging(folder + QStringLiteral("/.") + programName + QStringLiteral("-update-XXXXXX"));
    // QTemporaryDir deletes the folder and everything in it when it goes out of scope, which
    // includes the files parked in `replaced` below.
    if (!staging.isValid()) {
        outcome.status = Status::Failed;
        outcome.detail = staging.errorString();
        QFile::remove(downloadFile);
        return outcome;
    }
    Staging staged;
    // Anything not ending in .zip, in any letter case, is taken as the program itself and copied
    // into the staging folder as `program`.
    if (!downloadFile.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        outcome.candidate = downloadFile;
        staged.candidateStaged = staging.filePath(QStringLiteral("program"));
        if (!executableFor(fileHeader(downloadFile), runningHeader)) {
            outcome.status = Status::NotAProgram;
            outcome.detail = QStringLiteral("not an executable for this machine");
        } else if (!QFile::copy(downloadFile, staged.candidateStaged)) {
            outcome.status = Status::Failed;
            outcome.detail = QStringLiteral("cannot copy ") + downloadFile + QStringLiteral(" beside the program");
        } else {
            outcome.status = Status::Installed;
        }
    } else {
        outcome = stageArchive(downloadFile, programName, folder, staging.filePath(QStringLiteral("tree")), staged);
        if (outcome.status == Status::Installed && !executableFor(fileHeader(staged.candidateStaged), runningHeader)) {
            outcome.status = Status::NotAProgram;
            outcome.detail = QStringLiteral("not an executable for this machine");
        }
    }
    // The download is removed whatever the staging result; from here on only the staged copies are
    // used.
    QFile::remove(downloadFile);
    if (outcome.status != Status::Installed) return outcome;

    // From here on every step is undone when a later one fails.
    const QString aside = settings::selfUpdateAsideFile(programPath);
    // Files that the update overwrites are parked here. They vanish with the temporary folder on
    // success and are renamed back on failure.
    const QString replaced = staging.filePath(QStringLiteral("replaced"));
    Moves moves;
    // Undoes every recorded move before reporting, then returns a copy of the outcome.
    auto fail = [&](const QString& why) {
        moves.undo();
        outcome.status = Status::Failed;
        outcome.detail = why;
        return outcome;
    };
    // A leftover aside file from an earlier update would stand in the way of the move below. It is
    // removed before any move is recorded, so nothing needs undoing if that fails.
    if (QFileInfo::exists(aside) && !QFile::remove(aside))
        return fail(QStringLiteral("cannot remove ") + aside);
    if (!QDir().mkdir(replaced)) return fail(QStringLiteral("cannot create ") + replaced);
    // The old program leaves first, and the new one gets its mode before it is moved in, so the
    // program path never holds a file that is not executable.
    if (!moves.move(programPath, aside)) return fail(moves.error());
    if (::chmod(QFile::encodeName(staged.candidateStaged).constData(), 0755) != 0)
        return fail(QStringLiteral("cannot make the new program executable"));
    if (!moves.move(staged.candidateStaged, programPath)) return fail(moves.error());

    int kept = 0;
    for (const StagedFile& file : staged.others) {
        const QString target = QDir(folder).filePath(file.name);
        // An entry that resolves to the program path is skipped, so the program just placed is not
        // replaced.
        if (QFileInfo(target).absoluteFilePath() == program.absoluteFilePath()) continue; // the program wins
        if (!moves.makeFolder(QFileInfo(target).absolutePath())) return fail(moves.error());
        const QFileInfo existing(target);
        // isSymLink catches a dangling link, for which exists is false; a link is moved aside, not
        // followed, while a real folder stops the install.
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isDir() && !existing.isSymLink())
                return fail(QStringLiteral("a folder stands where the update puts a file: ") + target);
            // Numbered names 0, 1, 2 keep replaced files from different folders that share a file
            // name from clashing.
            if (!moves.move(target, replaced + QLatin1Char('/') + QString::number(kept++))) return fail(moves.error());
        }
        ::chmod(QFile::encodeName(file.staged).constData(), file.executable ? 0755 : 0644);
        if (!moves.move(file.staged, target)) return fail(moves.error());
    }

    // A last check on the placed file; failing it still undoes every move, the program's included.
    const QFileInfo placed(programPath);
    if (!placed.isFile() || !placed.isExecutable()) return fail(QStringLiteral("the new program is not executable"));
    outcome.status = Status::Installed;
    outcome.candidate = programPath;
    return outcome;
}

} // namespace quorvex::update
