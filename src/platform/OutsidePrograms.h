#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quorvex::platform {

// Outside programs the user opens files with: the editor, the program the desktop associates
// with a file's type, the file manager. Nothing here waits for a started program or reports
// whether it could be started: the user sees the program come up, or not.

// The editor used when the configuration names none: the first of the usual desktop text
// editors installed in /usr/bin, else xdg-open (which hands the file to whatever the desktop
// opens it with).
QString defaultEditorProgram();

// Full path of the program the desktop opens `path` with; empty when there is none or the
// lookup fails. The file's type comes from its name and content, its default application from
// `xdg-mime query default`, and the program from that application's desktop file (Exec).
QString associatedProgram(const QString& path);

// The desktop-file lookup on its own, without xdg-mime: the default application for a mime type
// by the mimeapps.list files and the applications folders of the XDG search path
// ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME, $XDG_DATA_DIRS). Empty when none.
QString defaultDesktopFileFor(const QString& mimeType);

// The program named by a desktop file's Exec key (first word, field codes dropped), resolved
// to a full path through PATH when it is a bare name. Empty when the file has no usable Exec
// or the program cannot be found.
QString programOfDesktopFile(const QString& desktopFileId);

// The full path of a program: an existing absolute or relative path as it stands, a bare name
// looked up in PATH. Empty when there is no such program.
QString resolveProgram(const QString& program);

// Starts `program` detached with `args` (each passed unchanged as one argument), with the
// program's own folder as working folder. False when it could not be started at all.
bool startProgram(const QString& program, const QStringList& args);

// Opens the folder of `path` in the file manager with the file selected (through the desktop's
// FileManager1 service); falls back to opening the folder itself.
void showInFileManager(const QString& path);

// Opens a folder in the desktop's file manager.
void openFolder(const QString& folder);

// Tests replace how programs are started so that no desktop program ever comes up; an empty
// function restores the real start. The hook sees the program and its arguments.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& args)>;
void setProgramStarter(ProgramStarter starter);

} // namespace quorvex::platform
