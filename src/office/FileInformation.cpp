/*
 * Gathers what the file information view shows about one file: size, modification time, the line
 * breaks near its start, its encoding and its text, read up to kViewLimit bytes. Office zip files
 * are shown by the text of their main part. Other files are decoded by the detected encoding,
 * falling back to ANSI or to a binary note. statisticsText counts extensions and encodings over a
 * list of paths, and statisticsDialogHeight sizes the dialog from that text's line pairs.
 */
#include "office/FileInformation.h"

#include "encoding/EncodingDetection.h"
#include "encoding/TextEncoding.h"
#include "office/OfficeParts.h"
#include "office/ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <utility>

namespace quorvex::office {

using namespace quorvex::encoding;

QString lineEndText(QByteArrayView head, bool fileIsLarger) {
    bool crlf = false, lf = false, cr = false;
    // Scanning stops once all three kinds are seen. A CR counts as lone only when a following byte
    // is not LF; a CR as the last byte is left to the check after the loop.
    for (qsizetype i = 0; i < head.size() && !(crlf && lf && cr); ++i) {
        const char c = head[i];
        if (c == '\n') {
            (i > 0 && head[i - 1] == '\r' ? crlf : lf) = true;
        } else if (c == '\r' && i + 1 < head.size() && head[i + 1] != '\n') {
            cr = true;
        }
    }
    // A CR as the last byte may be the first half of a CR LF cut off at the end of the probe, so
    // it counts only when no CR LF was seen. Example: "a\r\nb\r" gives "CRLF", while "a\nb\r"
    // gives "LF, CR".
    if (!head.isEmpty() && head.back() == '\r' && !crlf)
        cr = true;
    QStringList found;
    if (crlf)
        found << QStringLiteral("CRLF");
    if (lf)
        found << QStringLiteral("LF");
    if (cr)
        found << QStringLiteral("CR");
    QString text = found.join(QStringLiteral(", "));
    // The " ..." marks that only the head was probed. An empty head gives an empty text without
    // it.
    if (fileIsLarger && !head.isEmpty())
        text += QStringLiteral(" ...");
    return text;
}

QString FileInformation::infoLine(bool czech) const {
    const QString gap = QStringLiteral("      ");
    const QString name = QFileInfo(path).fileName();
    // The date follows the system locale's short format, not the language chosen by `czech`.
    const QString date = QLocale::system().toString(modified, QLocale::ShortFormat);
    if (czech)
        return QStringLiteral("Soubor: ") + name + gap + QStringLiteral("Velikost: ") + QString::number(size) + gap +
               QStringLiteral("EOL: ") + lineEnds + gap + QStringLiteral("Kódování: ") + encodingName + gap +
               QStringLiteral("Posl. změna: ") + date;
    return QStringLiteral("File: ") + name + gap + QStringLiteral("Size: ") + QString::number(size) + gap +
           QStringLiteral("EOL: ") + lineEnds + gap + QStringLiteral("Encoding: ") + encodingName + gap +
           QStringLiteral("Last change: ") + date;
}

LocalText FileInformation::cutShortNote() {
    return {QStringLiteral("… zobrazeno jen prvních 16 MB souboru …"), QStringLiteral("… only the first 16 MB of the file are shown …")};
}

LocalText FileInformation::binaryDataNote() {
    return {QStringLiteral("SOUBOR OBSAHUJE BINÁRNÍ DATA, NEPODAŘILO SE HO NAČÍST CELÝ"),
            QStringLiteral("THE FILE CONTAINS BINARY DATA, IT COULD NOT BE LOADED IN FULL")};
}

namespace {

// A cut at the limit must not split a character: drop an incomplete UTF-8 sequence at the end.
qsizetype utf8Boundary(QByteArrayView bytes) {
    qsizetype end = bytes.size();
    // Walks back over at most three continuation bytes to a lead byte. If that lead announces more
    // bytes than remain, the cut moves before it. Example: a tail of E2 82 reaches the lead at
    // back 2, which wants 3 bytes, so both bytes are dropped.
    for (int back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back)
            end = bytes.size() - back;
        break;
    }
    return end;
}

} // namespace

FileInformation readFileInformation(const QString& path) {
    FileInformation info;
    info.path = path;
    const QFileInfo fileInfo(path);
    info.size = fileInfo.size();
    info.modified = fileInfo.lastModified();

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kViewLimit);
    // Set only when the read filled kViewLimit and the file is larger, so a file of exactly
    // kViewLimit bytes is not cut short.
    info.cutShort = info.size > bytes.size() && bytes.size() == kViewLimit;
    info.lineEnds = lineEndText(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), kLineEndProbe)),
                                info.size > kLineEndProbe);
    // Small files get the detection everyone uses; a very large one is judged by the part shown.
    info.encodingName =
        info.cutShort ? detectEncodingNameOf(QByteArrayView(bytes).first(utf8Boundary(bytes))) : DetectEncodingName(path);

    const ZipOfficeKind office = zipOfficeKindOf(path);
    if (office != ZipOfficeKind::None) {
        // The text shown is the main part's XML, not the first bytes, so there is nothing to mark
        // as cut. Archives over 16 times kViewLimit are refused before being read whole.
        info.cutShort = false;
        QString error;
        ZipArchive zip;
        QFile whole(path);
        std::optional<QByteArray> entry;
        if (!whole.open(QIODevice::ReadOnly)) {
            error = whole.errorString();
        } else if (whole.size() > 16 * kViewLimit) {
            error = QStringLiteral("file too large");
        } else if (zip.open(whole.readAll(), &error)) {
            entry = zip.read(mainPartOf(office), &error);
        }
        if (entry) {
            // The entry is always read as UTF-8. Any failure, whether opening, reading the zip or
            // reading the entry, becomes an error text with the reason.
            info.text = QString::fromUtf8(*entry);
        } else {
            info.error = {QStringLiteral("Chyba při kopírování ze souboru ") + path + QStringLiteral(": ") + error,
                          QStringLiteral("Error copying from file ") + path + QStringLiteral(": ") + error};
        }
        return info;
    }

    const QString& name = info.encodingName;
    if (name == EncodingName::AnsiOrUtf8N || name == EncodingName::Ansi) {
        info.text = *TextEncoding::ansi().decode(bytes);
        return info;
    }
    if (name == EncodingName::Utf8NOrAnsi) {
        const QByteArrayView whole(bytes);
        const std::optional<QString> text =
            TextEncoding::utf8NoBom().decode(info.cutShort ? whole.first(utf8Boundary(whole)) : whole);
        // Falls back to ANSI when UTF-8 decoding fails, or when it yields an empty text from bytes
        // that are not empty.
        info.text = text && !(text->isEmpty() && !bytes.isEmpty()) ? *text : *TextEncoding::ansi().decode(bytes);
        return info;
    }
    // By the byte-order mark, ANSI without one.
    const QString bom = bomEncodingName(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), kBomProbeBytes)));
    QByteArrayView body(bytes);
    const TextEncoding* encoding = &TextEncoding::ansi();
    if (bom == EncodingName::Utf8) {
        encoding = &TextEncoding::utf8NoBom();
        // The 3 BOM bytes are skipped, and a cut-short body is trimmed to a UTF-8 boundary.
        body = body.sliced(3);
        if (info.cutShort)
            body = body.first(utf8Boundary(body));
    } else if (bom == EncodingName::Unicode || bom == EncodingName::UnicodeBE) {
        encoding = bom == EncodingName::Unicode ? &TextEncoding::utf16LE() : &TextEncoding::utf16BE();
        body = body.sliced(2);
        // The 2 BOM bytes are skipped and an odd last byte is dropped, so the decoder sees whole
        // units. Example: 11 bytes after the BOM become 10.
        body = body.first(body.size() & ~qsizetype(1));
    }
    const std::optional<QString> text = encoding->decode(body);
    if (text)
        info.text = *text;
    else
        info.binaryNote = true;
    return info;
}

QString statisticsText(const QStringList& paths, bool czech,
                       const std::function<QString(const QString&)>& encodingNameOf) {
    // Counts per key in order of first appearance, then the exchange pass that puts larger
    // counts first.
    auto order = [](QList<QPair<QString, int>>& counts) {
        // Each pass moves entry p's count forward by swapping with every earlier entry it beats,
        // so the list ends in descending order of count.
        for (qsizetype p = 0; p < counts.size(); ++p)
            for (qsizetype q = 0; q <= p; ++q)
                if (counts[q].second < counts[p].second)
                    std::swap(counts[q], counts[p]);
    };
    auto add = [](QList<QPair<QString, int>>& counts, const QString& key) {
        for (auto& entry : counts)
            if (entry.first == key) {
                ++entry.second;
                return;
            }
        counts.append({key, 1});
    };

    QList<QPair<QString, int>> extensions;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        // The key runs from the last dot and is upper-cased in ASCII only: "a.txt" and "B.Txt"
        // share ".TXT", and ".bashrc" gives ".BASHRC". A name with no dot, or one ending in a dot,
        // gets the no-extension label.
        QString key = dot < 0 ? QString() : name.mid(dot);
        for (QChar& c : key)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        if (key.isEmpty() || key == QLatin1String("."))
            key = czech ? QStringLiteral(".(bez přípony)") : QStringLiteral(".(no extension)");
        add(extensions, key);
    }
    order(extensions);

    const QString pair = QStringLiteral("\n\r");
    QString text = czech ? QStringLiteral("Přípony zvolených souborů:") : QStringLiteral("File extensions:");
    text += pair;
    // At most 40 extensions are listed, with the dot dropped. A line pair follows every fourth
    // entry after its comma: "3x TXT, 2x MD, 1x C, 1x H, " then a break, then "1x PY".
    const qsizetype shown = std::min<qsizetype>(extensions.size(), 40);
    for (qsizetype i = 0; i < shown; ++i) {
        text += QString::number(extensions[i].second) + QStringLiteral("x ") + extensions[i].first.mid(1);
        if (i + 1 < shown)
            text += QStringLiteral(", ");
        if ((i + 1) % 4 == 0)
            text += pair;
    }
    text += pair + pair;

    QList<QPair<QString, int>> encodings;
    for (const QString& path : paths)
        add(encodings, encodingNameOf(path));
    order(encodings);
    text += czech ? QStringLiteral("Kódování zvolených souborů:") : QStringLiteral("File encodings:");
    text += pair;
    for (const auto& [name, count] : std::as_const(encodings))
        text += QString::number(count) + QStringLiteral("x ") + name + pair;
    return text;
}

// 130 plus 12 for each "\n\r" pair, which is the line break statisticsText writes.
int statisticsDialogHeight(const QString& text) { return 130 + 12 * static_cast<int>(text.count(QStringLiteral("\n\r"))); }

} // namespace quorvex::office
