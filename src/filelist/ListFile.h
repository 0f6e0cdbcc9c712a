#pragma once

#include "core/LocalText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The list file: qxs.dat in the data folder and every exported list share one format — UTF-8
// with its byte-order mark, one full path per line, each line (the last one too) ended by CR LF.
// Read back, any of the usual preambles is accepted and a file without one is taken as ANSI.
namespace quorvex::filelist {

// The bytes of a list file holding these paths (encoding prefixes already taken off).
QByteArray listFileBytes(const QStringList& paths);

// Writes the list file so that the path holds either its old content or the complete new one.
// False with the reason in errorText when it cannot be written; the old file is then untouched.
bool writeListFile(const QString& path, const QStringList& paths, QString* errorText = nullptr);

// Text of a list file by its preamble: UTF-8, UTF-16 LE or BE, else the ANSI code page.
// Empty when the bytes claim UTF-8 but are not valid UTF-8.
std::optional<QString> decodeListFile(QByteArrayView bytes);

// The entries of a list file's text: split at CR LF, LF or CR, trimmed of white space and
// control characters at both ends, empty lines left out. Duplicates stay.
QStringList listFileLines(const QString& text);

struct ListFileRead {
    bool readable = false; // false: errorText says why, nothing else is set
    QString errorText;
    qint64 size = 0; // bytes of the file
    QStringList lines;
};

// Reads and decodes a whole list file before anything is done with it, so that a file that
// cannot be read leaves the caller's list as it was.
ListFileRead readListFile(const QString& path);

// A line holding "*": the files of its folder (not of subfolders) whose names match the text
// after its last separator, with the folder browser's rules - no folders, no hidden files, "*.*" takes names
// without a dot too, ";" separates alternatives. Paths are built as folder + separator + name,
// in the order the file system lists the folder (QDir unsorted, i.e. the directory's own order).
// Names that cannot be carried (RawNames.h) and match go to `invalidNames` (shown form, whole
// path) instead.
// Only a line whose folder is a full path is expanded: a bare "*" (or a relative folder) would
// take whatever folder the program happens to run in, so it gives nothing.
bool isPatternLine(const QString& line);
bool hasFullFolder(const QString& patternLine);
QStringList expandPatternLine(const QString& line, QStringList* invalidNames = nullptr);

// What one line of a list file adds to the list.
struct ListLine {
    QStringList paths;        // files to append, in order
    bool missing = false;     // the line names no existing file (never set for a pattern line)
    bool refused = false;     // a pattern line without a full folder: not expanded at all
    QStringList invalidNames; // matching names the program cannot carry, for the log
};
ListLine resolveListLine(const QString& line);

// Missing lines are collected as line + "\r\n" each. For the message: longer than
// kMissingJoinLimit, every "\r\n" becomes ", "; then longer than kMissingCutLimit, the text is
// cut to that many characters and "..." follows.
inline constexpr qsizetype kMissingJoinLimit = 2000;
inline constexpr qsizetype kMissingCutLimit = 4000;
QString missingPathsMessageText(const QString& missing);

// Above this size a list file is loaded with the busy indicator shown.
inline constexpr qint64 kBusyLoadBytes = 50000;

namespace texts {
LocalText savingList();                          // "ukládám..."
LocalText listSaved(const QString& file);        // "seznam souborů uložen (file)"
LocalText listNotSaved(const QString& file, const QString& reason);
LocalText loadingList(const QString& file);      // "nahrávám seznam souborů z file..."
LocalText listLoadError(const QString& file);    // "CHYBA PŘI NAČÍTÁNÍ DAT ZE SOUBORU file"
LocalText listLoaded();                          // "seznam souborů načten"
LocalText filesNotFound(const QString& message); // the missing paths' message box
LocalText patternLineRefused(const QString& line); // a "*" line without a full folder
} // namespace texts

} // namespace quorvex::filelist
