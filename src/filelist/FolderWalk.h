#pragma once

#include "core/LocalText.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quorvex::filelist {

// What a recursive walk of a folder asks of its owner. Every callback may be left empty.
struct WalkHooks {
    // Whether the folder browser shows this file (mask and hidden rule).
    std::function<bool(const QString& path)> accepts;
    // The same rule by the name alone, for names that cannot be turned into a path (RawNames.h);
    // empty: every name that is not hidden.
    std::function<bool(const QString& name)> acceptsName;
    // The duplicate rule against the list as it is now.
    std::function<bool(const QString& path)> listed;
    std::function<void(const QString& path)> add;
    std::function<void(const LocalText& line)> log;
    // True when Escape is down or was pressed since the last call.
    std::function<bool()> escapePressed;
    // Lets the window handle its pending events (after every entry).
    std::function<void()> processEvents;
    // The walk is in this folder now: the browser shows it.
    std::function<void(const QString& folder)> enterFolder;
    // A sub-folder left out as a whole (mask exclusions, ignore rules): it is not even opened.
    std::function<bool(const QString& path)> skipsFolder;
};

// Walks `folder` depth first, in the order the file system lists the entries: files the browser
// shows are added unless already listed (logged), sub-folders are walked when they are met and
// logged as "access denied" when they cannot be opened. Entries whose names the program cannot
// carry (bytes that are not valid in the local encoding) are logged as invalid names, files the
// mask takes and folders alike, and left out. Escape sets `aborted` (logged once) and
// stops the walk at every level; a walk that starts with `aborted` set does nothing. A folder
// reached again through a link to one of its own parents is not walked a second time.
// Returns false when `folder` itself cannot be opened (nothing is logged for it).
bool walkFolder(const QString& folder, const WalkHooks& hooks, bool& aborted);

// A path built as the walk and the browser build it: the folder without a trailing separator,
// one separator, the name.
QString joinPath(const QString& folder, const QString& name);

} // namespace quorvex::filelist
