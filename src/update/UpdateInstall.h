#pragma once

#include <QByteArray>
#include <QString>

namespace quorvex::update {

// Replaces the running program with a downloaded new version, all or nothing.
//
// The download is checked before anything beside the program changes: a ZIP archive is read
// whole first (entries with an absolute path, "..", a symbolic link or a special file are
// refused), its program is the last entry whose file name equals the running program's file
// name, and everything is extracted into a temporary folder beside the program. A download that
// is not a ZIP must be the program itself. Either way the new program must be an executable for
// this machine (the same ELF class, byte order and machine as the running program).
//
// Then the running program is moved aside (program path + ".delete", removed at the next
// start), the new program takes its place with mode 0755 and the other files take theirs. Any
// failure from there on puts back everything that was moved, so the running program keeps
// working.
struct InstallOutcome {
    enum class Status {
        Installed,     // the new program is in place and executable
        SystemInstall, // the program folder belongs to the system: nothing was touched
        NotAProgram,   // the download (or the archive's program) is no program for this machine
        BadArchive,    // not a valid archive, a refused entry, no program in it, or extraction failed
        Failed,        // a step of putting files in place failed; everything was put back
    };
    Status status = Status::Failed;
    QString candidate; // the new program's path as far as it was found
    QString detail;    // why, in the file system's or the archive's words
};

InstallOutcome installUpdate(const QString& programPath, const QString& downloadFile);

// A program that the user cannot replace: its folder or the file is not writable, or it lives
// where the package manager keeps programs (/usr, except /usr/local).
bool systemInstall(const QString& programPath);

// Whether `header` (the first bytes of a file) is an ELF executable for the machine the
// `runningHeader` program was built for.
bool executableFor(const QByteArray& header, const QByteArray& runningHeader);

inline constexpr qint64 kMaxUnpackedBytes = qint64(1) << 30;
inline constexpr int kMaxArchiveEntries = 10000;

} // namespace quorvex::update
