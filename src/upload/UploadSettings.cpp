/*
 * Reads and writes the upload folder map in two outside forms: the stored settings value (Base64
 * of UTF-8 lines with a TAB between the cells) and a semicolon CSV exchange file. rowsToSave
 * prepares the grid rows for storing and asks the slash-fix question at most once per save.
 * firstUnstorableRow finds cells that the stored form could not split back. The remaining
 * functions build the paired Czech and English texts for the log and message boxes.
 */
#include "upload/UploadSettings.h"

#include "core/Base64Text.h"
#include "core/CsvField.h"
#include "encoding/TextEncoding.h"
#include "settings/ConfigFile.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace quorvex::upload {

using settings::trimBlanks;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Splits at the first TAB only, so the remote cell keeps any later TAB. A line without a TAB gives
// an empty row.
FolderRow rowOfLine(const QString& line) {
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0) return {};
    return {line.left(tab), line.mid(tab + 1)};
}

QStringList splitLines(const QString& text) {
    // CR LF is tried before a lone CR or LF, so a Windows line end does not yield an extra empty
    // line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

// Text of an exchange file: UTF-8 or UTF-16 when its byte-order mark says so, else ANSI.
QString decodeExchangeFile(const QByteArray& bytes) {
    auto decodeWith = [&bytes](QStringConverter::Encoding encoding, qsizetype skip) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        // The byte-order mark is skipped, not decoded, and a stateless decoder reads the rest.
        return QString(decoder(QByteArrayView(bytes).sliced(skip)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) return decodeWith(QStringConverter::Utf8, 3);
    if (bytes.startsWith("\xFF\xFE")) return decodeWith(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xFE\xFF")) return decodeWith(QStringConverter::Utf16BE, 2);
    // Without a mark the ANSI code page is used. A failed decode gives an empty text.
    return encoding::TextEncoding::ansi().decode(bytes).value_or(QString());
}

} // namespace

StoredMap decodeFolderMap(const QString& value) {
    StoredMap map;
    // Any invalid Base64 character aborts the decode instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(trimBlanks(value).toUtf8(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QString text;
    if (!decoded) {
        map.damaged = true;
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8(*decoded);
        // Bytes that are not valid UTF-8 also count as damage, and the partly decoded text is
        // dropped.
        if (utf8.hasError()) {
            map.damaged = true;
            text.clear();
        }
    }
    if (map.damaged) {
        map.rows = {FolderRow{}};
        return map;
    }
    // An empty value decodes to an empty text, which splits into one empty line. The map therefore
    // always has at least one row.
    for (const QString& line : splitLines(text)) map.rows.append(rowOfLine(line));
    return map;
}

QString encodeFolderMap(const FolderMap& rows) {
    QStringList lines;
    for (const FolderRow& row : rows) lines.append(row.local + QLatin1Char('\t') + row.remote);
    // Cells are written as they stand. A TAB or line break in one would split it on reading, which
    // is why firstUnstorableRow exists.
    return base64_encode_utf8(lines.join(QLatin1Char('\n')));
}

bool remoteNeedsFix(const QString& trimmedRemote) {
    return trimmedRemote.contains(QLatin1Char('\\')) ||
           (!trimmedRemote.isEmpty() && !trimmedRemote.endsWith(QLatin1Char('/')));
}

QString fixedRemote(const QString& trimmedRemote) {
    QString fixed = trimmedRemote;
    fixed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!fixed.endsWith(QLatin1Char('/'))) fixed += QLatin1Char('/');
    return fixed;
}

std::optional<FolderMap> rowsToSave(FolderMap& grid, const FixQuestion& ask) {
    // The answer holds for the rest of the save. Rows before the first one needing the fix are
    // kept as they are.
    enum class Fix { NotAsked, On, Off } fix = Fix::NotAsked;
    FolderMap saved;
    for (FolderRow& row : grid) {
        QString remote = trimBlanks(row.remote);
        // Rows blank in both cells are dropped. The kept local cell is stored untrimmed; only the
        // remote is trimmed.
        if (trimBlanks(row.local).isEmpty() && remote.isEmpty()) continue;
        if (fix == Fix::NotAsked && remoteNeedsFix(remote)) {
            // 1 fixes and 2 keeps. Any other value abandons the whole save with no rows, although
            // grid rows already fixed in an earlier pass cannot occur, since asking happens first.
            const int answer = ask();
            if (answer == 1) fix = Fix::On;
            else if (answer == 2) fix = Fix::Off;
            else return std::nullopt;
        }
        // An empty remote never gets a slash. Example: "\www\x" becomes "/www/x/", in the grid as
        // well as in the saved rows.
        if (fix == Fix::On && !remote.isEmpty()) {
            remote = fixedRemote(remote);
            row.remote = remote;
        }
        saved.append({row.local, remote});
    }
    return saved;
}

std::optional<int> firstUnstorableRow(const FolderMap& rows) {
    auto bad = [](const QString& cell) {
        // Cells are checked untrimmed, since the stored form splits at these characters wherever
        // they stand.
        return cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
    };
    for (int i = 0; i < rows.size(); ++i)
        if (bad(rows[i].local) || bad(rows[i].remote)) return i;
    return std::nullopt;
}

LocalText unstorableRowMessage(int row) {
    // The row is shown 1-based, so grid row 0 appears as "Row 1".
    const QString n = QString::number(row + 1);
    return {u8("Řádek ") + n + u8(" obsahuje tabulátor nebo konec řádku, takovou cestu nelze uložit."),
            QStringLiteral("Row ") + n + QStringLiteral(" holds a tab or a line break; such a path cannot be saved.")};
}

QByteArray folderMapCsv(const FolderMap& rows) {
    QList<QStringList> cells;
    for (const FolderRow& row : rows) cells.append({row.local, row.remote});
    return encoding::TextEncoding::ansi().encode(csvText(cells));
}

ImportedMap parseFolderMapCsv(const QByteArray& bytes) {
    ImportedMap map;
    for (const QString& line : splitLines(decodeExchangeFile(bytes))) {
        // Blank lines give no row and are not counted in taken.
        if (trimBlanks(line).isEmpty()) continue;
        // A line without ";" is one field: the local folder alone.
        const CsvPair pair = csvImportPair(line.contains(QLatin1Char(';')) ? line : line + QLatin1Char(';')).value();
        map.rows.append({pair.first, pair.second});
        ++map.taken;
    }
    // An empty file still gives one empty row with taken 0, so the grid never ends up without
    // rows.
    if (map.rows.isEmpty()) map.rows.append(FolderRow{});
    return map;
}

LocalText exportedLogText(const QString& path) {
    return {u8("Exportován seznam cest pro upload do ") + path, QStringLiteral("Exported list of upload paths to ") + path};
}

LocalText importedLogText(int count) {
    const QString n = QString::number(count);
    return {u8("Importováno ") + n + u8(" cest do nastavení uploadu"),
            QStringLiteral("Imported ") + n + QStringLiteral(" paths into upload settings")};
}

LocalText savedLogText() { return {u8("uloženo nastavení pro upload"), QStringLiteral("upload settings saved")}; }

LocalText damagedMapLogText() {
    return {u8("Uložené cesty pro upload (winscp_paths) nelze přečíst, začínám s prázdnou tabulkou"),
            QStringLiteral("The stored upload paths (winscp_paths) cannot be read; starting with an empty table")};
}

} // namespace quorvex::upload
