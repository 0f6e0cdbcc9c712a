#pragma once

#include <QString>

namespace quorvex::platform {

// The user's desktop folder, or an empty text when the user has none (XDG_DESKTOP_DIR, else
// ~/Desktop; only a folder that exists counts).
QString desktopFolder();

// The user's documents folder, or an empty text when it does not exist.
QString documentsFolder();

// Where the program puts exports meant for the user: the desktop, else the data folder.
QString exportFolder();

} // namespace quorvex::platform
