#pragma once

#include <QByteArrayView>
#include <QString>

namespace quorvex::platform {

// Replaces the whole content of an existing or new file so that, whatever happens (crash, full
// disk), the path holds either the complete old content or the complete new one. The new content
// goes to a sibling temporary file first, is flushed to disk and then renamed over the path; the
// file keeps its permissions and, where we may set it, its owner. A file with several hard links
// is written in place instead (renaming would split it from its other names), but only after the
// new content is complete in memory. Returns false with a readable reason on failure; the file is
// then unchanged.
bool replaceFileContent(const QString& path, QByteArrayView content, QString* errorText = nullptr);

} // namespace quorvex::platform
