#pragma once

#include <QString>

namespace quorvex::platform {

// The folder that holds every file the program keeps (qx.cfg, qxs.dat, the backup, the log ...).
// Default: $XDG_DATA_HOME/quorvex, i.e. ~/.local/share/quorvex when XDG_DATA_HOME is unset.
// The command line ("-cfgpath") and the tests replace it with setDataFolder().
QString dataFolder();

// Replaces the data folder for the rest of the process; an empty path goes back to the default.
// The path is made absolute and stored without a trailing separator.
void setDataFolder(const QString& path);

// Creates the data folder when it does not exist yet. False when it cannot be created.
bool ensureDataFolder();

// Data folder + separator + file name.
QString dataFile(const QString& fileName);

} // namespace quorvex::platform
