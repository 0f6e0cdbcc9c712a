#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The orders of the working list. The list's texts are entries: a path, or with the encoding
// display on an encoding name, a TAB and the path.
namespace quorvex::filelist {

enum class SortMode { Unsorted, Alphabetical, Date, Encoding, Extension, Size };

// Compares like the system's CompareText: ASCII letters without regard to case, everything else
// by its UTF-16 code; a text that is the start of another comes first.
int compareAsciiNoCase(const QString& a, const QString& b);

// "Keeps itself ordered": the whole entry text decides (alphabetical with the display off,
// encoding with the display on); new entries take their place among the others.
bool ordersByWholeEntry(SortMode mode, bool displayEncoding);

// The key one path sorts by in the modes that compare keys ("" for a file that is gone).
QString dateKey(const QString& path);      // last write time "yy-MM-dd hh:mm:ss"
QString extensionKey(const QString& path); // ".TXT", "" without an extension
// Size for the size order; -1 when the file cannot be opened for reading.
qint64 sizeKey(const QString& path);

// Sorts the entries in the given mode and returns the new order as indexes into `entries`
// (stable: entries that compare equal keep their order). Unsorted keeps the order as it is.
// The keys come from the files as they are now, one look at each file per sort.
std::vector<int> sortOrder(const QStringList& entries, SortMode mode, bool displayEncoding);

} // namespace quorvex::filelist
