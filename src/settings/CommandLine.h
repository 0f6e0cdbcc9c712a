#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvex::settings {

// A path that begins with "..\" (or "../") is taken relative to `programFolder` and normalised;
// any other path comes back unchanged. Used for the configured editor and the "-cfgpath" folder.
QString Relative_path_to_absolute(const QString& path, const QString& programFolder);

// One command-line argument: the name before the first ":" in lower case, the value after it
// with its case kept (empty without ":").
struct Argument {
    QString name;
    QString value;
    bool hasValue = false;
};
Argument parseArgument(const QString& argument);

// The data folder "-cfgpath:DIR" asks for: the first argument whose name begins with "-cfgpath"
// decides; one trailing separator is dropped; "..\" is resolved against the program's folder; a
// folder that does not exist gives nothing (the default folder stays).
std::optional<QString> cfgPathFolder(const QStringList& arguments, const QString& programFolder);

// The file a self-update leaves beside the program: ".exe" (any case) replaced by ".delete", or
// ".delete" appended to a program name without it.
QString selfUpdateAsideFile(const QString& programPath);

} // namespace quorvex::settings
