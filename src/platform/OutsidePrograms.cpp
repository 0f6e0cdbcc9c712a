/*
 * Finds and starts outside programs on a freedesktop system: a default text editor, the program
 * associated with a file's MIME type, and a file manager showing a file. Association asks xdg-mime
 * first and otherwise reads the mimeapps.list files and mimeinfo.cache itself. It then resolves
 * the desktop file id in the XDG application folders and takes the program from the file's Exec
 * line. Launches go through startProgram, where a hook set by setProgramStarter can replace real
 * processes.
 */
#include "platform/OutsidePrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace quorvex::platform {

namespace {

// Empty until setProgramStarter sets it; while it is set, startProgram and showInFileManager call
// it instead of starting processes.
ProgramStarter& starterHook() {
    static ProgramStarter hook;
    return hook;
}

// An unset variable and an empty one both give the fallback.
QString envOr(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Empty items, such as those from "::" or a trailing ":", are dropped.
QStringList envList(const char* name, const QString& fallback) {
    QStringList list;
    for (const QString& entry : envOr(name, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        list.append(entry);
    return list;
}

// The XDG folders, read from the environment on every call so that tests can fake them.
QStringList configFolders() {
    // The user folder comes first, then the system list, which gives the search order used below.
    QStringList folders{envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
    folders += envList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    return folders;
}

QStringList dataFolders() {
    QStringList folders{envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    folders += envList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    return folders;
}

QStringList applicationFolders() {
    QStringList folders;
    for (const QString& data : dataFolders()) folders.append(data + QStringLiteral("/applications"));
    return folders;
}

// Where a desktop file id lives; "kde-kate.desktop" may also be "kde/kate.desktop".
QString desktopFilePath(const QString& id) {
    // Each application folder is tried with every name form before the next folder; the first
    // existing file wins. For example, "kde-kate.desktop" checks folder/kde-kate.desktop, then
    // folder/kde/kate.desktop. Every dash is replaced, so "a-b-c" also tries "a/b/c".
    if (id.isEmpty()) return {};
    QStringList names{id};
    if (id.contains(QLatin1Char('-'))) names.append(QString(id).replace(QLatin1Char('-'), QLatin1Char('/')));
    for (const QString& folder : applicationFolders())
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (QFileInfo(path).isFile()) return path;
        }
    return {};
}

// The value of `key` in `[group]` of an ini-style file that Qt's QSettings would mangle
// (desktop files and mimeapps.list use ';' lists and keys with '/').
QString iniValue(const QString& path, const QString& group, const QString& key) {
    // A missing or unreadable file gives an empty string, the same as a missing key.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    bool inGroup = false;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Any section header switches groups, so a later group with the same name is searched
        // again.
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first matching key in the group wins, and eq > 0 skips lines that begin with "=". A
        // localized key such as "Key[de]" does not match "Key".
        if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
    return {};
}

QString firstInstalled(const QString& idList) {
    // Returns the first id in a ";" list that has an installed desktop file: "a.desktop;b.desktop"
    // with only b installed gives b.
    for (const QString& id : idList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!desktopFilePath(id.trimmed()).isEmpty()) return id.trimmed();
    return {};
}

QStringList mimeappsLists() {
    QStringList lists;
    // A ":" list, lower-cased to build names such as "gnome-mimeapps.list".
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // For each folder the desktop-specific lists come before the generic one, and all config
    // folders come before the application folders.
    for (const QString& folder : configFolders()) {
        for (const QString& desktop : desktops) lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    }
    for (const QString& folder : applicationFolders()) {
        for (const QString& desktop : desktops) lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return lists;
}

// Splits an Exec value into words, honouring double quotes and backslash escapes.
QStringList execWords(const QString& exec) {
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // Inside quotes a backslash takes the next character literally; outside quotes it stays an
        // ordinary character.
        if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            word += exec.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c.isSpace()) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.append(word);
    return words;
}

// Waits up to 5 seconds. A timeout, a crash or a non-zero exit gives an empty id, and the caller
// then reads the lists itself.
QString xdgMimeDefault(const QString& mimeType) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess process;
    process.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The file as a URI for dbus-send's string array, where a comma would start the next item.
QString fileUri(const QString& path) {
    QString uri = QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    return uri.replace(QLatin1Char(','), QStringLiteral("%2C"));
}

} // namespace

QString defaultEditorProgram() {
    // The first of these found in /usr/bin is used; otherwise xdg-open, found in PATH or at its
    // usual place.
    static const char* const kEditors[] = {"gnome-text-editor", "gedit", "kate", "mousepad", "xed", "pluma", "featherpad"};
    for (const char* editor : kEditors) {
        const QString path = QStringLiteral("/usr/bin/") + QLatin1String(editor);
        if (QFileInfo(path).isFile()) return path;
    }
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return xdgOpen.isEmpty() ? QStringLiteral("/usr/bin/xdg-open") : xdgOpen;
}

// Three passes in order: Default Applications in every list, then Added Associations in every
// list, then each folder's mimeinfo.cache. Only ids with an installed desktop file count.
QString defaultDesktopFileFor(const QString& mimeType) {
    if (mimeType.isEmpty()) return {};
    const QStringList lists = mimeappsLists();
    for (const QString& list : lists) {
        const QString id = firstInstalled(iniValue(list, QStringLiteral("Default Applications"), mimeType));
        if (!id.isEmpty()) return id;
    }
    for (const QString& list : lists) {
        const QString id = firstInstalled(iniValue(list, QStringLiteral("Added Associations"), mimeType));
        if (!id.isEmpty()) return id;
    }
    for (const QString& folder : applicationFolders()) {
        const QString id =
            firstInstalled(iniValue(folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mimeType));
        if (!id.isEmpty()) return id;
    }
    return {};
}

QString programOfDesktopFile(const QString& desktopFileId) {
    // An absolute path is taken as the desktop file itself; a plain id is looked up in the
    // application folders.
    const QString path = QFileInfo(desktopFileId).isAbsolute() ? desktopFileId : desktopFilePath(desktopFileId);
    if (path.isEmpty()) return {};
    QStringList words = execWords(iniValue(path, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
    // "env NAME=value program ..." starts the program with an extra variable.
    if (!words.isEmpty() && QFileInfo(words.first()).fileName() == QLatin1String("env")) {
        words.removeFirst();
        while (!words.isEmpty() && words.first().contains(QLatin1Char('='))) words.removeFirst();
    }
    // A first word that is a field code such as %f names no program.
    if (words.isEmpty() || words.first().startsWith(QLatin1Char('%'))) return {};
    return resolveProgram(words.first());
}

QString associatedProgram(const QString& path) {
    if (path.isEmpty()) return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid()) return {};
    QString id = xdgMimeDefault(type.name());
    // Falls back to reading the lists when xdg-mime is missing or gives nothing.
    if (id.isEmpty()) id = defaultDesktopFileFor(type.name());
    return programOfDesktopFile(id);
}

QString resolveProgram(const QString& program) {
    if (program.trimmed().isEmpty()) return {};
    // A name containing "/" is taken as a path, relative to the current folder; a bare name is
    // searched in PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

bool startProgram(const QString& program, const QStringList& args) {
    if (starterHook()) return starterHook()(program, args);
    // Detached, with the program's folder as the working directory; the result tells whether the
    // process started.
    return QProcess::startDetached(program, args, QFileInfo(program).absolutePath());
}

void openFolder(const QString& folder) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    startProgram(xdgOpen.isEmpty() ? QStringLiteral("xdg-open") : xdgOpen, {folder});
}

void showInFileManager(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    const QStringList args{QStringLiteral("--session"),
                           QStringLiteral("--print-reply"),
                           QStringLiteral("--reply-timeout=5000"),
                           QStringLiteral("--dest=org.freedesktop.FileManager1"),
                           QStringLiteral("--type=method_call"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                           QStringLiteral("array:string:") + fileUri(path),
                           QStringLiteral("string:")};
    if (starterHook()) {
        // With a hook set, the D-Bus call also goes through it, and a false result opens the
        // folder instead.
        if (dbusSend.isEmpty() || !starterHook()(dbusSend, args)) openFolder(folder);
        return;
    }
    if (dbusSend.isEmpty()) {
        openFolder(folder);
        return;
    }
    // Without a file manager on the bus the call fails after a moment; the folder is opened
    // then. The process object cleans itself up, the window does not wait for it.
    auto* process = new QProcess;
    // A non-zero exit or a crash falls back to opening the folder; the process is scheduled for
    // deletion in either case.
    QObject::connect(process, &QProcess::finished, process, [process, folder](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) openFolder(folder);
        process->deleteLater();
    });
    // Only FailedToStart is handled here, because finished is not emitted for a program that never
    // started.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, folder](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        openFolder(folder);
        process->deleteLater();
    });
    process->start(dbusSend, args);
}

// Moved into the static hook; an empty function brings back real process starts.
void setProgramStarter(ProgramStarter starter) { starterHook() = std::move(starter); }

} // namespace quorvex::platform
