#pragma once

#include "core/LocalText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvex::office {

// The line ends found in a file's first bytes: "CRLF", "LF", "CR" in that order, joined by
// ", ", with " ..." when the file is larger than the part looked at.
QString lineEndText(QByteArrayView head, bool fileIsLarger);

// What the file information view shows of one file of the list.
struct FileInformation {
    QString path;
    QString encodingName;   // the detection's name (over the part shown for very large files)
    QString lineEnds;       // lineEndText over the first MiB
    qint64 size = 0;
    QDateTime modified;
    QString text;           // the content as its encoding reads it, or an office document's main entry
    bool binaryNote = false; // the content could not be read in full: the red note follows the text
    bool cutShort = false;   // only the first kViewLimit bytes are shown
    LocalText error;        // the office entry could not be extracted (shown as the text)

    // "Soubor: … Velikost: … EOL: … Kódování: … Posl. změna: …" in the language asked for.
    QString infoLine(bool czech) const;
    // The note after the text of a file shown only in part, in the language asked for.
    static LocalText cutShortNote();
    static LocalText binaryDataNote();
};

// The view never reads more of a file than this.
constexpr qint64 kViewLimit = 16 * 1024 * 1024;
constexpr qint64 kLineEndProbe = 1024 * 1024;

// Reads what the view shows of `path`. Never reads more than kViewLimit bytes of a plain file;
// an office document's main entry is extracted into memory.
FileInformation readFileInformation(const QString& path);

// The statistics of the list: extensions and encodings, as the message shows them. The
// encodings are detected here for each path, whatever the list displays.
QString statisticsText(const QStringList& paths, bool czech,
                       const std::function<QString(const QString&)>& encodingNameOf);
// The statistics message's height for its text.
int statisticsDialogHeight(const QString& text);

} // namespace quorvex::office
