#pragma once

#include "core/LocalText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorvex::upload {

// One row of the folder map: a local folder and the remote folder its files go to.
struct FolderRow {
    QString local;
    QString remote;
    bool operator==(const FolderRow&) const = default;
};
using FolderMap = QList<FolderRow>;

// The stored folder map ("winscp_paths") read back: one row per line, at least one. A line with
// a TAB fills its row, one without leaves it empty. A value that is no valid Base64 or whose
// bytes are no valid UTF-8 gives one empty row and `damaged`.
struct StoredMap {
    FolderMap rows;
    bool damaged = false;
};
StoredMap decodeFolderMap(const QString& value);

// The stored form of the saved rows: local + TAB + remote per line, lines joined by LF, the UTF-8
// bytes in Base64.
QString encodeFolderMap(const FolderMap& rows);

// ---- the save ----

// A remote folder that would be offered the slash fix: a backslash in it, or not empty and not
// ending with "/".
bool remoteNeedsFix(const QString& trimmedRemote);
// Backslashes become "/", and a "/" goes at the end.
QString fixedRemote(const QString& trimmedRemote);

// The answer of the slash-fix question: 1 fix, 2 keep, anything else abandons the save.
using FixQuestion = std::function<int()>;

// The rows a save stores, taken from the grid rows: rows whose two trimmed cells are empty are
// left out; the remote folder is trimmed and, once the question (asked at the first row needing
// it, and only then) was answered with "fix", corrected - also in `grid`, so that the window
// shows what was stored. Nothing when the question abandoned the save.
std::optional<FolderMap> rowsToSave(FolderMap& grid, const FixQuestion& ask);

// A row whose folder holds a TAB or a line break cannot be stored (the stored form splits rows
// and cells at them): the 0-based grid row of the first such one.
std::optional<int> firstUnstorableRow(const FolderMap& rows);
LocalText unstorableRowMessage(int row); // row 0-based, shown 1-based

// ---- the CSV exchange file ----

// One line per row (local;remote), quoted as the Results export quotes its cells, CR LF, in the
// ANSI code page.
QByteArray folderMapCsv(const FolderMap& rows);
// The rows of an exchange file: a byte-order mark chooses the encoding, else the ANSI code page.
// Blank lines are skipped; the first two fields fill a row, further fields are ignored. At least
// one (empty) row.
struct ImportedMap {
    FolderMap rows;
    int taken = 0; // lines that gave a row
};
ImportedMap parseFolderMapCsv(const QByteArray& bytes);

// Log texts.
LocalText exportedLogText(const QString& path);
LocalText importedLogText(int count);
LocalText savedLogText();
LocalText damagedMapLogText();

} // namespace quorvex::upload
