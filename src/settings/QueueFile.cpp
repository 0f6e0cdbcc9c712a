/*
 * Saves, loads and imports the replacement queue. queueFileContent turns non-empty rows into two
 * Base64 RTF fields per line, and writeQueueFile hands the finished bytes to replaceFileContent.
 * readQueueFile decodes the lines back into rows, one row per line, so line numbers and row
 * indices agree. For CSV import, the raw bytes are decoded by their byte-order mark and split into
 * lines. queueRowsFromCsv then turns those lines into plain-text rows until the first line
 * csvImportPair rejects.
 */
#include "settings/QueueFile.h"

#include "core/Base64Text.h"
#include "core/CsvField.h"
#include "encoding/TextEncoding.h"
#include "platform/DataFolder.h"
#include "platform/SafeReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace quorvex::settings {

namespace {

// Lines as a string list reads them: CR LF, LF and a lone CR all end a line, and a break at the
// very end starts no empty line after it.
QStringList splitLines(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start).toString());
        // CR LF counts as one break: the LF is skipped so that it does not end an extra empty
        // line.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last break forms a line, but a trailing break adds none: "a\r\nb\n" gives
    // ["a","b"], while "a\r\r" gives ["a",""].
    if (start < size) lines.append(text.mid(start).toString());
    return lines;
}

QString decodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString queueFilePath() { return platform::dataFile(QStringLiteral("qxs_fronta.dat")); }

QByteArray queueFileContent(const QList<QueueRow>& rows) {
    QByteArray content;
    for (const QueueRow& row : rows) {
        // Empty rows are skipped, so a reread queue holds only the non-empty rows, renumbered.
        if (row.isEmpty()) continue;
        content += richedit2base64(row.find).toLatin1();
        content += ',';
        content += richedit2base64(row.replace).toLatin1();
        content += "\r\n";
    }
    return content;
}

bool writeQueueFile(const QString& path, const QList<QueueRow>& rows, QString* errorText) {
    // The content is complete before the file is touched; the old file stays whole if this fails.
    const QByteArray content = queueFileContent(rows);
    // The data folder comes into being with the first file the program keeps there.
    if (QFileInfo(path).absolutePath() == platform::dataFolder() && !platform::ensureDataFolder()) {
        if (errorText) *errorText = QStringLiteral("cannot create the folder ") + platform::dataFolder();
        return false;
    }
    return platform::replaceFileContent(path, content, errorText);
}

QueueFileRead readQueueFile(const QString& path) {
    QueueFileRead read;
    read.exists = QFileInfo::exists(path);
    if (!read.exists) return read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return read;
    const QByteArray bytes = file.readAll();
    // An empty file counts as not readable rather than as an empty queue.
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) return read;
    read.readable = true;

    // Latin-1 maps each byte to one character, so no byte is lost before the Base64 check.
    const QStringList lines = splitLines(QString::fromLatin1(bytes));
    read.rows.reserve(lines.size());
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& line = lines.at(k);
        QueueRow row;
        // The line is split at the first comma; a line without one gives an empty row and is not
        // listed as undecodable.
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            const auto find = tryBase64ToStyledText(line.left(comma));
            const auto replace = tryBase64ToStyledText(line.mid(comma + 1));
            // One bad field marks the line, but the other field is still used if it decodes.
            if (!find || !replace) read.undecodable.append(static_cast<int>(k));
            if (find) row.find = *find;
            if (replace) row.replace = *replace;
        }
        read.rows.append(std::move(row));
    }
    return read;
}

QStringList csvLinesOf(const QByteArray& bytes) {
    const QByteArrayView view(bytes);
    QString text;
    if (view.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(view.sliced(3)); // broken sequences become U+FFFD
    else if (view.startsWith("\xFF\xFE"))
        text = decodeUtf16(view.sliced(2), QStringDecoder::Utf16LE);
    else if (view.startsWith("\xFE\xFF"))
        text = decodeUtf16(view.sliced(2), QStringDecoder::Utf16BE);
    else
        text = encoding::TextEncoding::ansi().decode(view).value_or(QString());
    return splitLines(text);
}

std::optional<QStringList> readCsvLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error gives nothing, while an empty file gives an empty list.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return csvLinesOf(bytes);
}

CsvImport queueRowsFromCsv(const QStringList& lines) {
    CsvImport import;
    import.rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<CsvPair> pair = csvImportPair(lines.at(i));
        if (!pair) {
            import.rows.append(QueueRow{});
            import.stoppedAt = static_cast<int>(i);
            break;
        }
        import.rows.append(QueueRow{StyledText::plain(pair->first), StyledText::plain(pair->second)});
    }
    return import;
}

} // namespace quorvex::settings
