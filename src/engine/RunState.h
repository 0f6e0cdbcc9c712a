#pragma once

#include "engine/ReplaceTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace quorvex::engine {

class CommonBackupFile;

// The mutable state of one run, shared by the run loop and the file handlers. Only the worker
// thread touches it.
struct RunState {
    bool czech = true;
    int chunkSize = 64000;         // 2048 in the character changer
    int backupMode = 0;            // 0 off, 1 one common file, 2 a copy next to the file
    bool backupVersioned = false;
    CommonBackupFile* backupFile = nullptr; // the open common backup file, if any
    QString backupFileName;
    bool fileBackedUp = false;     // the current file was backed up in this run
    int backupRecord = -1;         // its record in the common backup file, if one was written
    // Files prepared ahead of the run on another thread: the backup before the first change is
    // only noted (backupDeferred), and the run keeps it when it takes the file.
    bool deferBackup = false;
    bool backupDeferred = false;
    bool fileFailed = false;       // the current file ended in error although it had hits
    SpecialDefinition special;     // of the current item
    qint64 itemHits = 0;
    QString fileStatus;
    QString fileCounts;
    QString encodingIn;
    QString encodingOut;
    QString readTag;
    AskAnswer answer = AskAnswer::None;
    bool askActive = false;
    bool zmenvse = false;          // "změň vše" in the ask dialog: the rest goes without questions
    bool askSwitchedOff = false;   // ask mode was switched off during the run (back on at its end)
    // When set, a changed file's new content goes here instead of into the file: the run then
    // writes nothing (a preview of its changes).
    std::function<void(const QString& path, const QByteArray& content)> changeSink;

    // The current item's count joins the file's counts column: " 0x", " 3x".
    void appendItemCount() {
        if (itemHits == 0) { // most rows of a long queue: no temporary strings
            fileCounts += QLatin1StringView(" 0x");
        } else {
            fileCounts += u' ';
            fileCounts += QString::number(itemHits);
            fileCounts += u'x';
        }
    }

    // Picks the text of the language the run started in.
    const QString& text(const QString& cs, const QString& en) const { return czech ? cs : en; }
};

} // namespace quorvex::engine
