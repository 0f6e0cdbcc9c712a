#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// File names the program cannot carry. Paths travel through the program as QString, and the
// system's file-name decoding turns bytes that are not valid in the local encoding (0xff in a
// UTF-8 name) into U+FFFD for good: the decoded name names no file, or worse another one. Such
// names are found by reading the folder's raw entries, so that they are reported, never lost
// without a word and never taken for a different file.
namespace quorvex::filelist {

struct UndecodableName {
    QString shown;      // the name with its bad bytes written as \xNN, for the log
    QString decoded;    // the name as the system's decoding gives it (what QDir lists)
    bool folder = false;
};

// The entries of `folder` (not "." and "..") whose names do not survive decoding; empty when
// the folder cannot be read. In the order the file system lists them.
QList<UndecodableName> undecodableNames(const QString& folder);

// A raw name for a log line: valid UTF-8 decoded as usual, every other byte as \xNN.
QString escapedFileName(const QByteArray& raw);

} // namespace quorvex::filelist
