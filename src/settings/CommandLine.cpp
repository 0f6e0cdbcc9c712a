/*
 * Resolves command-line paths against the program's folder, splits "name:value" arguments and
 * derives the self-update file name; cfgPathFolder builds on the first two to pick and check the
 * data folder.
 */
#include "settings/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvex::settings {

namespace {

bool startsWithStepUp(const QString& path) {
    return path.startsWith(QLatin1String("..\\")) || path.startsWith(QLatin1String("../"));
}

bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

} // namespace

QString Relative_path_to_absolute(const QString& path, const QString& programFolder) {
    QString p = path;
    // A separator is put in front so that both "..\x" and "\..\x" reach the same test below. The
    // rest is then joined onto the program folder with forward slashes: "..\cfg" with the folder
    // "/app/bin" gives "/app/cfg".
    if (startsWithStepUp(p)) p.prepend(QLatin1Char('\\'));
    if (p.size() >= 4 && isSeparator(p.at(0)) && startsWithStepUp(p.mid(1))) {
        QString rest = p.mid(1);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir::cleanPath(programFolder + QLatin1Char('/') + rest);
    }
    return path;
}

Argument parseArgument(const QString& argument) {
    Argument a;
    const qsizetype colon = argument.indexOf(QLatin1Char(':'));
    a.name = (colon < 0 ? argument : argument.left(colon)).toLower();
    if (colon >= 0) {
        a.value = argument.mid(colon + 1);
        a.hasValue = true;
    }
    return a;
}

std::optional<QString> cfgPathFolder(const QStringList& arguments, const QString& programFolder) {
    for (const QString& argument : arguments) {
        const Argument a = parseArgument(argument);
        // Any name that begins with "-cfgpath" matches, and the first match decides even when its
        // folder is rejected.
        if (!a.name.startsWith(QLatin1String("-cfgpath"))) continue;
        if (!a.hasValue) return std::nullopt;
        QString folder = a.value;
        // A lone "/" keeps its separator, so it is not emptied.
        if (folder.size() > 1 && isSeparator(folder.back())) folder.chop(1);
        if (folder.isEmpty()) return std::nullopt;
        // The folder is checked where it will be used, after a leading "..\" is resolved.
        folder = Relative_path_to_absolute(folder, programFolder);
        if (!QFileInfo(folder).isDir()) return std::nullopt;
        return QDir(folder).absolutePath();
    }
    return std::nullopt;
}

QString selfUpdateAsideFile(const QString& programPath) {
    static const QRegularExpression exe(QStringLiteral("\\.exe"), QRegularExpression::CaseInsensitiveOption);
    // Every ".exe" in the path is replaced, not only one at the end: "QX.EXE" gives "QX.delete".
    if (programPath.contains(exe)) return QString(programPath).replace(exe, QStringLiteral(".delete"));
    return programPath + QStringLiteral(".delete");
}

} // namespace quorvex::settings
