#pragma once

#include "core/LocalText.h"
#include "upload/UploadSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvex::upload {

// The client the script is written for: the WinSCP command-line client (natively or through
// wine), or lftp with its bookmarks as sessions.
enum class Client { WinScp, Lftp };

// How existing remote files are treated (the index of the mode list).
enum class UploadMode { Overwrite = 0, Ask = 1, Skip = 2 };

struct ScriptInput {
    QString session;    // as typed
    FolderMap rows;     // the folder map grid
    QStringList files;  // the upload list
    UploadMode mode = UploadMode::Overwrite;
    bool stopOnError = false;
    bool english = false;
    Client client = Client::WinScp;
    // WinSCP runs under wine: a local path "/x/y" is written as "Z:\x\y", the drive wine maps
    // the root folder to.
    bool wineLocalPaths = false;
    // lftp writes completed transfers into this file (its transfer log).
    QString transferLog;
};

struct ScriptLine {
    QString text;
    bool warning = false; // shown in light red
    bool operator==(const ScriptLine&) const = default;
};

struct UploadScript {
    QList<ScriptLine> lines;
    int expected = 0;       // put lines
    bool canUpload = false; // the upload button's state
    QString text() const;   // the lines joined by LF
};

// Builds the whole script from scratch.
UploadScript buildScript(const ScriptInput& input);

// The remote folder a local file goes to, by the first matching row of the map; nothing when no
// row matches. Separators are unified to "\" for the comparison, letters A to Z compare without
// case, everything else exactly.
std::optional<QString> targetFolder(const QString& file, const FolderMap& rows);

// A text in double quotes as the client reads it back: WinSCP doubles a quote inside, lftp
// escapes quotes and backslashes with a backslash.
QString quoted(const QString& text, Client client);

} // namespace quorvex::upload
