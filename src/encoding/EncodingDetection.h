#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace quorvex::encoding {

// Display names of a detection result (shown and stored as they are).
namespace EncodingName {
inline const QString NotFound = QStringLiteral("not found");
inline const QString Utf8 = QStringLiteral("UTF-8");
inline const QString Unicode = QStringLiteral("Unicode");
inline const QString UnicodeBE = QStringLiteral("Unicode BE");
inline const QString AnsiOrUtf8N = QStringLiteral("ANSI (nebo UTF-8N)");
inline const QString Utf8NOrAnsi = QStringLiteral("UTF-8N (nebo ANSI)");
inline const QString Ansi = QStringLiteral("ANSI");
inline const QString Binary = QStringLiteral("binary");
} // namespace EncodingName

// Short tags of the encoding a run read or wrote a file with (Results table columns).
namespace EncodingTag {
inline const QString Utf8N = QStringLiteral("UTF-8N");
inline const QString Ansi = QStringLiteral("ANSI");
inline const QString Utf8 = QStringLiteral("UTF8");
inline const QString Unicode = QStringLiteral("unicode");
inline const QString UnicodeBE = QStringLiteral("unicodeBE");
inline const QString Utf7 = QStringLiteral("UTF7");
inline const QString Binary = QStringLiteral("binary");
} // namespace EncodingTag

// How many bytes each test looks at.
inline constexpr qsizetype kBomProbeBytes = 100;
inline constexpr qsizetype kZeroProbeBytes = 1000;

// ---- The rules on bytes already in memory ------------------------------------------------------

// The byte-order-mark test on the first bytes of a file: "UTF-8", "Unicode", "Unicode BE", or
// "ANSI (nebo UTF-8N)" when no mark matches. Only the first kBomProbeBytes count.
QString bomEncodingName(QByteArrayView head);

// The UTF-8 pair count over a whole file's bytes.
bool mayBeUtf8(QByteArrayView bytes);

// No zero byte among the first kZeroProbeBytes bytes.
bool isTextBytes(QByteArrayView bytes);

// The full detection of a file whose bytes are all given (never "not found").
QString detectEncodingNameOf(QByteArrayView bytes);

// ---- The rules on files ----------------------------------------------------------------------

// BOM test alone. "not found" when the file does not exist.
QString zjistiKodovani(const QString& path);

// The UTF-8 pair count; false when the file does not exist.
bool FileMayBeUTF8(const QString& path);

// No zero byte in the first 1000 bytes of the file.
bool IsTextFile(const QString& path);

struct EncodingDetection {
    QString name;           // an EncodingName value
    bool readError = false; // the path exists but could not be read (name is then "not found")
    QString errorText;      // the system's reason when readError is set
};

// Full detection reading the file once. A path that is not a regular file, or a file that exists
// but cannot be read, gives "not found" with readError set; it never throws.
EncodingDetection DetectEncoding(const QString& path);

// The full detection as all tools use it: DetectEncoding(path).name.
QString DetectEncodingName(const QString& path);

// The tag a run reads a file with, from its detected name: "UTF-8N (nebo ANSI)" -> "UTF-8N",
// "ANSI (nebo UTF-8N)" -> "ANSI", any other name unchanged.
QString runTagOf(const QString& encodingName);

// ---- Entries of the working file list -----------------------------------------------------------

// With the encoding display on: DetectEncodingName(path) + TAB + path; otherwise path.
QString WithEncodingPrefix(const QString& path, bool displayEncoding);

// With the encoding display on and a TAB in the entry: the text after the first TAB;
// otherwise the entry unchanged.
QString StripEncodingPrefix(const QString& entry, bool displayEncoding);

// The whole list when the encoding display is switched: on, every entry (a plain path) gets its
// prefix; off, every entry holding a TAB is cut to its text after the first TAB, others stay.
QStringList switchEncodingDisplay(const QStringList& entries, bool turnOn);

// After a run that converted files, with the display on: every prefix computed anew.
QStringList refreshEncodingPrefixes(const QStringList& entries);

} // namespace quorvex::encoding
