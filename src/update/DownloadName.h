#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvex::update {

// The file name a download reply announces: the text between the first and the second double
// quote of the Content-Disposition value, read as UTF-8. Nothing without two quotes.
std::optional<QString> announcedFileName(const QByteArray& disposition);

// The name reduced to a plain file name that may be created in the data folder: not empty, no
// folder part, not "." or "..", no control characters. Anything else is refused (nothing).
std::optional<QString> plainFileName(const QString& name);

// Whether a name is one of the files the program keeps in its data folder (or a hidden one):
// a download under such a name would replace the user's settings or lists.
bool programDataFile(const QString& name);

} // namespace quorvex::update
