#pragma once

#include "core/LocalText.h"
#include "engine/Restore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvex::changes {

// Earlier backups. Every run empties the common backup file before it writes its own records, so
// before that happens to a backup that holds something, its files are kept as a generation: a
// folder in "qx_zalohy" beside the backup file, named by the time the run that made it last wrote
// it (yyyyMMdd-HHmmss-zzz), holding copies of
//   qx_zaloha.dat      the backup, byte for byte
//   qx_zaloha.idx      its index
//   qx_zaloha.run      the run's find text (UTF-8)
//   qx_zaloha.written  per changed file: Base64 of the UTF-8 path, size, SHA-256 (hex) of the
//                      content the run wrote; one line each
// The two notes are written by the run beside the backup file itself, so the backup's own format
// stays as it is. The oldest generations go first when there are more than the count limit or
// they take more than the size limit together.

inline constexpr const char* kGenerationFolder = "qx_zalohy";

struct GenerationLimits {
    int count = 5;
    qint64 bytes = qint64(1024) << 20;
};
// The limits as qx.cfg sets them (the defaults above when it does not).
GenerationLimits generationLimits(const QString& configPath);

// The notes beside a backup file ("qx_zaloha.run", "qx_zaloha.written" for ".../qx_zaloha.dat").
QString runNotePath(const QString& backupFileName);
QString writtenNotePath(const QString& backupFileName);

// One line of the written note.
QByteArray writtenNoteLine(const QString& path, QByteArrayView content);

struct WrittenFile {
    qint64 size = 0;
    QByteArray sha256; // raw
};
// The written note of a backup, by path (a file written twice keeps its last entry).
QHash<QString, WrittenFile> readWrittenNote(const QString& fileName);

struct BackupGeneration {
    QString folder;
    QString backupFile; // folder + "/qx_zaloha.dat"
    QDateTime time;
    int fileCount = 0;  // files the run changed
    QString findText;
    qint64 bytes = 0;   // all its files
};

// The kept generations of the backup file `backupFileName`, newest first.
QList<BackupGeneration> listGenerations(const QString& backupFileName);

// Keeps the present content of `backupFileName` (with its index and notes) as the newest
// generation, then drops the oldest beyond the limits. Nothing is kept for an empty or missing
// backup, or one larger than the size limit by itself (the limits are still applied then). False, with the reason, when the copy
// fails; a half-made generation is removed again.
bool keepGeneration(const QString& backupFileName, const GenerationLimits& limits, QString* errorText = nullptr);

// Drops the oldest generations until both limits hold.
void trimGenerations(const QString& backupFileName, const GenerationLimits& limits);

// Of the files a restore is about to write back, those whose content is no longer what the
// generation's run wrote (a file with no entry in its note counts as changed).
QStringList filesChangedSince(const QList<engine::BackupRecord>& records, const QHash<QString, WrittenFile>& written);

// What to do with files changed since the backup's run.
enum class ChangedFilesAnswer { Overwrite, Skip, Cancel };

// The review step of an earlier restore: asks once, through `ask`, about every file changed since
// its run (nothing is asked when none has), and drops those files for Skip. `ask` gets the paths.
engine::RestoreReview changedFilesReview(const QHash<QString, WrittenFile>& written,
                                         std::function<ChangedFilesAnswer(const QStringList& changed)> ask);

// The question about changed files: caption, text (at most 24 paths, then "atd..."), buttons.
struct ChangedFilesQuestion {
    LocalText caption;
    LocalText text;
    QList<LocalText> buttons; // Overwrite, Skip, Cancel
};
ChangedFilesQuestion changedFilesQuestion(const QStringList& changed);
ChangedFilesAnswer changedFilesAnswer(int dialogAnswer); // closing cancels

} // namespace quorvex::changes
