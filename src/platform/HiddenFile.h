#pragma once

#include <QString>

namespace quorvex::platform {

// A file or folder is hidden when its name starts with "."; "." and ".." themselves are
// not entries at all and count as hidden too. Nothing is a "system" file on this platform.
bool isHiddenName(const QString& fileName);

// The same rule applied to the last component of a path.
bool isHiddenPath(const QString& path);

inline bool isSystemPath(const QString&) {
    return false;
}

} // namespace quorvex::platform
