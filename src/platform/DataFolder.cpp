/*
 * Resolves the folder for the program's files: an override set by setDataFolder takes precedence,
 * otherwise the XDG data home plus "quorvex". The override and its mutex are function-local
 * statics created on first use, and dataFolder and setDataFolder lock the same mutex.
 */
#include "platform/DataFolder.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace quorvex::platform {

namespace {

QMutex& folderMutex() {
    static QMutex m;
    return m;
}

QString& overrideFolder() {
    static QString folder;
    return folder;
}

QString defaultDataFolder() {
    // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME falls back to ~/.local/share.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/quorvex"));
}

} // namespace

QString dataFolder() {
    QMutexLocker lock(&folderMutex());
    if (!overrideFolder().isEmpty()) return overrideFolder();
    return defaultDataFolder();
}

void setDataFolder(const QString& path) {
    QMutexLocker lock(&folderMutex());
    overrideFolder() = path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
}

bool ensureDataFolder() {
    return QDir().mkpath(dataFolder());
}

QString dataFile(const QString& fileName) {
    return dataFolder() + QLatin1Char('/') + fileName;
}

} // namespace quorvex::platform
