#include "platform/UserFolders.h"

#include "platform/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvex::platform {

namespace {

// QStandardPaths falls back to the home folder itself when the user has no such folder; that is
// not a desktop, so only a distinct, existing folder counts.
QString existingUserFolder(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty()) return {};
    const QString home = QDir::homePath();
    if (QDir::cleanPath(folder) == QDir::cleanPath(home)) return {};
    if (!QFileInfo(folder).isDir()) return {};
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

} // namespace

QString desktopFolder() { return existingUserFolder(QStandardPaths::DesktopLocation); }

QString documentsFolder() { return existingUserFolder(QStandardPaths::DocumentsLocation); }

QString exportFolder() {
    const QString desktop = desktopFolder();
    if (!desktop.isEmpty()) return desktop;
    ensureDataFolder();
    return dataFolder();
}

} // namespace quorvex::platform
