#pragma once

#include <utility>

#include "core/LocalText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>

namespace quorvex::engine {

// The common backup file in the data folder; it holds the files changed by the last run.
inline constexpr const char* kBackupFileName = "qx_zaloha.dat";

// Every record of the common backup file starts with these four bytes.
inline constexpr char kBackupSignature[4] = {'\x05', '\x04', '\x03', '\x02'};
inline QByteArrayView backupSignature() {
    return QByteArrayView(kBackupSignature, 4);
}

// Data folder + the common backup file's name.
QString backupFilePath();

// ---------------------------------------------------------------------------------------------
// Format pieces, byte exact.

// "ZÁLOHOVACÍ SOUBOR pro QUORVEX 5.3 64bit, vytvořeno " + short date + " " + long time + CR LF,
// in the ANSI code page. Date and time follow the given locale's regional formats (the system's
// by default); the long time is taken without a time-zone name, as regional long times read.
QByteArray backupHeaderLine(const QDateTime& now, const QLocale& locale = QLocale::system());

// 05 04 03 02 + Base64 of the UTF-8 path (standard alphabet, padded, one line) + CR.
QByteArray backupRecordStart(const QString& path);

// The copy next to a file: path + ".bak"; with versions the first name that does not exist yet
// among path + ".bak", ".bak1", ".bak2", ...
QString backupCopyName(const QString& path, bool versioned);

// ---------------------------------------------------------------------------------------------
// The common backup file of one run, with its index beside it (see BackupIndex.h). Opened at the
// start of the run (on the worker thread), filled by the per-file work and closed at the end of
// the run. Both files are private to the user (mode 0600).
class CommonBackupFile {
public:
    CommonBackupFile() = default;
    ~CommonBackupFile();
    CommonBackupFile(const CommonBackupFile&) = delete;
    CommonBackupFile& operator=(const CommonBackupFile&) = delete;

    // Makes an existing file writable and private again and opens it for writing without
    // emptying it (creates it, and its folder, when missing); the same for its index. Only one
    // program may hold it open for writing at a time. False with a reason when it cannot be
    // opened.
    bool open(const QString& fileName, QString* errorText = nullptr);
    bool isOpen() const;
    void close();
    QString fileName() const { return m_fileName; }

    // The run wrote its header line (and so at least one record) into the file.
    bool headerWritten() const { return m_headerWritten; }

    // Called before every text file of the run: empties the file and its index until the run's
    // first record is written, so they hold only this run's records; afterwards it does nothing.
    void prepareForTextFile();

    // Appends one record: `path` and its `content` before the change, with the header line in
    // front of the run's first record; then its index entry. On failure both files are cut back
    // to where they were, so no half record stays behind, and false is returned with a reason.
    bool appendRecord(const QString& path, QByteArrayView content, QString* errorText = nullptr);
    // The id of the record appended last (-1 before the first), for markCommitting().
    int lastRecordId() const { return m_lastId; }

    // Marks a record as one whose file is about to get its new content, and flushes the record
    // and the mark to disk. Called right before the new content is put in place: a restore puts
    // back only marked records. False when the mark cannot be written or flushed. Without
    // `flush` the mark is only written (it survives a killed process); a batch of files then
    // calls sync() once before any of them is renamed.
    bool markCommitting(int recordId, bool flush = true);

    // Flushes the backup file and its index to disk. False when they are not open or a flush
    // fails.
    bool sync();

    // What the run searches for, kept in a note beside the backup once the run writes its first
    // record (the list of earlier backups shows it).
    void setRunFindText(const QString& text) { m_runFindText = text; }
    // Why the earlier run's backup could not be kept before this run replaced it (empty: it was
    // kept, or there was none); reading it clears it.
    QString takeEarlierKeepError() { return std::exchange(m_earlierKeepError, QString()); }
    // The run is about to give a backed-up file this content: its size and hash go into a note
    // beside the backup, so that a later restore of this backup can tell whether the file was
    // changed again since.
    void noteNewContent(const QString& path, QByteArrayView content);

private:
    // A backup that holds an earlier run's records is kept in the generation store before this
    // run empties it; once per run.
    void keepEarlierRun();
    void startRunNotes();

    bool writeIndex(QByteArrayView bytes, QString* errorText);
    bool cutIndex(qint64 size);
    bool syncData(QString* errorText);

    QFile m_file;
    QString m_fileName;
    int m_index = -1; // the index's descriptor
    qint64 m_indexSize = 0;
    bool m_headerWritten = false;
    int m_lastId = -1;
    QSet<int> m_committed;
    bool m_dataUnsynced = false;
    bool m_earlierKept = false;
    QString m_runFindText;
    QString m_earlierKeepError;
    QFile m_writtenNote;
};

// ---------------------------------------------------------------------------------------------
// The copy next to the file: writes `content` to backupCopyName(path, versioned), replacing an
// existing copy completely. The copy is either the old one or the complete new one, never a mix.
// It is no more readable than the file itself: a new copy gets the file's permission bits, an
// existing one loses those the file does not have.
bool writeBackupCopy(const QString& path, bool versioned, QByteArrayView content,
                     QString* errorText = nullptr);

// ---------------------------------------------------------------------------------------------
// The question shown when a backup cannot be made. The four-choice form is asked by the plain
// text replacement (it can try again); the three-choice form at the start of the run and by the
// in-memory replacement.
struct BackupFailureQuestion {
    LocalText caption;
    LocalText text;
    QList<LocalText> buttons;
    int height = 140;
    // Standard buttons of the window: four choices No, Abort, Retry, Ignore (Enter answers 3,
    // Esc 1); three choices Yes, No, Abort (Enter 1, Esc 2).
    int enterAnswer = 1;
    int escAnswer = 2;
};
BackupFailureQuestion backupFailureQuestion(const QString& backupFileName, bool fourChoices);

enum class BackupFailureAnswer { Ignore, TryAgain, DisableBackup, AbortReplacement };

// Maps the dialog's 1-based answer (-1 when it was closed without a choice) to the choice.
// Closing counts as AbortReplacement in the four-choice form and as Ignore in the three-choice
// form; an answer outside the buttons is treated as a close.
BackupFailureAnswer backupFailureAnswer(int dialogAnswer, bool fourChoices);

// The log line written (as a new line) when the user switches backup off for the run.
LocalText backupDisabledLogText();

} // namespace quorvex::engine
