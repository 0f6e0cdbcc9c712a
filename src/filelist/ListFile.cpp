/*
 * Writes and reads the plain-text file lists. A list is saved as UTF-8 with a BOM and one path per
 * CR LF line. Reading picks the decoding from the BOM, falls back to the local ANSI encoding, then
 * splits and trims the lines. Each line then resolves either to one existing file or, when it
 * holds '*', to the files matching a name mask in one absolute folder. The texts namespace builds
 * the log lines, each a Czech text paired with its English one.
 */
#include "filelist/ListFile.h"

#include "core/Printable.h"
#include "encoding/TextEncoding.h"
#include "filelist/FolderWalk.h"
#include "filelist/RawNames.h"
#include "platform/HiddenFile.h"
#include "filelist/Wildcard.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvex::filelist {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);
const QByteArray kUtf16LEBom("\xFF\xFE", 2);
const QByteArray kUtf16BEBom("\xFE\xFF", 2);

// Blanks and control characters at the ends of a line are noise from hand editing (a stray
// TAB, a NUL, a non-breaking space); they never belong to a path the program wrote.
bool isTrimmed(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

QString trimLine(QStringView line) {
    qsizetype from = 0;
    qsizetype to = line.size();
    while (from < to && isTrimmed(line.at(from))) ++from;
    while (to > from && isTrimmed(line.at(to - 1))) --to;
    return line.mid(from, to - from).toString();
}

QString u8(const char* text) { return QString::fromUtf8(text); }

} // namespace

QByteArray listFileBytes(const QStringList& paths) {
    // The BOM makes decodeListFile read the file back as UTF-8 whatever the local encoding is. The
    // last path also ends in CR LF, and an empty list gives the BOM alone.
    QByteArray bytes = kUtf8Bom;
    for (const QString& path : paths) {
        bytes += path.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

bool writeListFile(const QString& path, const QStringList& paths, QString* errorText) {
    return platform::replaceFileContent(path, listFileBytes(paths), errorText);
}

// Without a BOM the bytes are taken as the local ANSI encoding. An empty optional means the chosen
// decoder refused the bytes.
std::optional<QString> decodeListFile(QByteArrayView bytes) {
    using encoding::TextEncoding;
    if (bytes.startsWith(kUtf8Bom)) return TextEncoding::utf8().decode(bytes.sliced(kUtf8Bom.size()));
    if (bytes.startsWith(kUtf16LEBom)) return TextEncoding::utf16LE().decode(bytes.sliced(kUtf16LEBom.size()));
    if (bytes.startsWith(kUtf16BEBom)) return TextEncoding::utf16BE().decode(bytes.sliced(kUtf16BEBom.size()));
    return TextEncoding::ansi().decode(bytes);
}

QStringList listFileLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // The loop runs to i == n so that a last line with no line break is still taken. Example:
    // "a\r\n\r\n b" gives ["a", "b"], with the empty line dropped after trimming.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n')) continue;
        const QString line = trimLine(QStringView(text).mid(start, i - start));
        if (!line.isEmpty()) lines.append(line);
        // CR LF counts as one break; a lone CR or lone LF also ends a line.
        if (i + 1 < n && text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    return lines;
}

ListFileRead readListFile(const QString& path) {
    ListFileRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.errorText = file.errorString();
        return read;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.errorText = file.errorString();
        return read;
    }
    const std::optional<QString> text = decodeListFile(bytes);
    if (!text) {
        read.errorText = QStringLiteral("invalid UTF-8");
        return read;
    }
    read.readable = true;
    // size counts the raw bytes read, BOM included.
    read.size = bytes.size();
    read.lines = listFileLines(*text);
    return read;
}

// Only '*' makes a line a pattern; a line with '?' alone is taken as a plain path.
bool isPatternLine(const QString& line) { return line.contains(QLatin1Char('*')); }

// The cut is at the last native separator. "C:\\logs\\*.txt" has the full folder "C:\\logs\\",
// while "*.txt" (no separator) and "logs\\*.txt" (relative folder) do not.
bool hasFullFolder(const QString& patternLine) {
    const qsizetype cut = patternLine.lastIndexOf(QDir::separator());
    return cut >= 0 && QDir::isAbsolutePath(patternLine.left(cut + 1));
}

QStringList expandPatternLine(const QString& line, QStringList* invalidNames) {
    if (!hasFullFolder(line)) return {};
    const qsizetype cut = line.lastIndexOf(QDir::separator());
    const QString folder = line.left(cut + 1);
    // Only the part after the last separator is a mask; a '*' in the folder part is taken
    // literally. The folder's sub-folders are not searched.
    const NameMask pattern(line.mid(cut + 1));
    QDir dir(folder);
    // Hidden and system files are listed here so that folderShows, not QDir, decides with the mask
    // and the browser's hidden rule.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Unsorted);
    QStringList paths;
    for (const QFileInfo& entry : dir.entryInfoList()) {
        if (!folderShows(entry, pattern)) continue;
        paths.append(joinPath(folder, entry.fileName()));
    }
    if (invalidNames != nullptr) {
        for (const UndecodableName& name : undecodableNames(folder)) {
            // Undecodable names are reported by the same rules the listing uses: files only, not
            // hidden, matching the mask.
            if (name.folder || platform::isHiddenName(name.decoded) || !pattern.matches(name.decoded)) continue;
            invalidNames->append(joinPath(folder, name.shown));
        }
    }
    return paths;
}

ListLine resolveListLine(const QString& line) {
    ListLine resolved;
    // A pattern line without an absolute folder is refused and never expanded. A plain line that
    // names a folder or nothing is marked missing. A plain line that names a file is kept exactly
    // as written.
    if (isPatternLine(line)) {
        if (!hasFullFolder(line)) resolved.refused = true;
        else resolved.paths = expandPatternLine(line, &resolved.invalidNames);
        return resolved;
    }
    const QFileInfo info(line);
    if (info.exists() && !info.isDir()) resolved.paths.append(line);
    else resolved.missing = true;
    return resolved;
}

QString missingPathsMessageText(const QString& missing) {
    QString text = missing;
    // A long report first has its CR LF breaks joined with ", ", then is cut at kMissingCutLimit
    // characters with "..." added.
    if (text.size() > kMissingJoinLimit) text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    if (text.size() > kMissingCutLimit) text = text.left(kMissingCutLimit) + QStringLiteral("...");
    return text;
}

namespace texts {

LocalText savingList() { return {u8("ukládám..."), QStringLiteral("saving...")}; }

// The names in these log lines go through printable(): a line break in a name must not start a
// line of its own in the log.
LocalText listSaved(const QString& file) {
    const QString shown = printable(file);
    return {u8("seznam souborů uložen (") + shown + QLatin1Char(')'),
            QStringLiteral("The list of files has been saved (") + shown + QLatin1Char(')')};
}

LocalText listNotSaved(const QString& file, const QString& reason) {
    const QString shown = printable(file);
    return {u8("CHYBA PŘI UKLÁDÁNÍ SEZNAMU DO SOUBORU ") + shown + QStringLiteral(" (") + reason + QLatin1Char(')'),
            QStringLiteral("ERROR SAVING THE LIST TO FILE ") + shown + QStringLiteral(" (") + reason + QLatin1Char(')')};
}

LocalText loadingList(const QString& file) {
    const QString shown = printable(file);
    return {u8("nahrávám seznam souborů z ") + shown + QStringLiteral("..."),
            QStringLiteral("Loading list of files from ") + shown + QStringLiteral("...")};
}

LocalText listLoadError(const QString& file) {
    const QString shown = printable(file);
    return {u8("CHYBA PŘI NAČÍTÁNÍ DAT ZE SOUBORU ") + shown, QStringLiteral("ERROR LOADING DATA FROM FILE ") + shown};
}

LocalText listLoaded() { return {u8("seznam souborů načten"), QStringLiteral("File list loaded")}; }

// The message is not passed through printable(), so the CR LF breaks kept by
// missingPathsMessageText still start new lines.
LocalText filesNotFound(const QString& message) {
    return {u8("Následující soubory nebyly nalezeny:\r\n") + message,
            QStringLiteral("The following files could not be found:\r\n") + message};
}

LocalText patternLineRefused(const QString& line) {
    const QString shown = printable(line);
    return {u8("řádek se \"*\" bez úplné cesty ke složce odmítnut: ") + shown,
            QStringLiteral("line with \"*\" without a full folder path refused: ") + shown};
}

} // namespace texts

} // namespace quorvex::filelist
