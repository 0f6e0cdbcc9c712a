/*
 * Decides hiddenness by a leading dot in a name, or in a path's last component after trailing
 * slashes are dropped.
 */
#include "platform/HiddenFile.h"

#include <QFileInfo>

namespace quorvex::platform {

bool isHiddenName(const QString& fileName) {
    return fileName.startsWith(QLatin1Char('.'));
}

bool isHiddenPath(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return isHiddenName(QFileInfo(p).fileName());
}

} // namespace quorvex::platform
