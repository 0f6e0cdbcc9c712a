/*
 * Runs an occurrence search over a list of files on a worker thread. searchAll walks the paths in
 * order until the run's find limit is reached or a stop is requested, searchFile reads and
 * classifies each file, and addRow turns each find into a row. Valid UTF-8 and ANSI files go to a
 * byte search that decodes only the surroundings of the finds; other files are decoded whole and
 * given to the matcher. Rows collect in a batch that flushRows hands to the host by size or by
 * time, and the counters x, celkem_vyskytu and souboru_s_nalezem feed both the progress and the
 * final summary.
 */
#include "occurrences/Tvyskyt.h"

#include "core/Printable.h"
#include "encoding/EncodingDetection.h"
#include "encoding/Utf8Scan.h"

#include <QFile>
#include <QFileInfo>

namespace quorvex::occurrences {

using namespace quorvex::encoding;

namespace {
constexpr int kBatchRows = 500;       // rows handed over at once at most
constexpr qint64 kBatchMs = 100;      // ... or after this long, so continuous display keeps up
constexpr int kFewFiles = 16;         // below this many files every file gets a log line
} // namespace

// Both ANSI names read as ANSI. Any name not listed here yields nullptr, which searchFile takes as
// a binary file and skips.
const TextEncoding* occurrenceDecoding(const QString& encodingName) {
    if (encodingName == EncodingName::AnsiOrUtf8N || encodingName == EncodingName::Ansi) return &TextEncoding::ansi();
    if (encodingName == EncodingName::Utf8NOrAnsi) return &TextEncoding::utf8NoBom();
    if (encodingName == EncodingName::Utf8) return &TextEncoding::utf8();
    if (encodingName == EncodingName::Unicode) return &TextEncoding::utf16LE();
    if (encodingName == EncodingName::UnicodeBE) return &TextEncoding::utf16BE();
    return nullptr;
}

// m_matcher is built from m_options and the byte searches from m_matcher, so the members must keep
// the header's declaration order.
Tvyskyt::Tvyskyt(QStringList paths, OccurrenceOptions options, OccurrenceHost& host, QObject* parent)
    : QThread(parent), m_paths(std::move(paths)), m_options(std::move(options)), m_host(host), m_matcher(m_options),
      m_utf8Bytes(m_matcher, true), m_ansiBytes(m_matcher, false, &TextEncoding::ansi()) {}

// Polls every 50 ms while paused. A stop ends the wait at once and returns false, paused or not.
bool Tvyskyt::checkPause() {
    while (m_pause.load() && !m_stop.load()) QThread::msleep(50);
    return !m_stop.load();
}

void Tvyskyt::flushRows(bool force) {
    if (m_batch.isEmpty()) return;
    // Without force, a batch waits until it holds 500 rows or 100 ms have passed since the last
    // hand-over. An empty batch is never sent.
    if (!force && m_batch.size() < kBatchRows && m_sinceFlush.isValid() && m_sinceFlush.elapsed() < kBatchMs) return;
    m_host.rows(m_batch);
    m_batch.clear();
    m_sinceFlush.restart();
}

void Tvyskyt::searchAll() {
    x = 0;
    celkem_vyskytu = 0;
    souboru_s_nalezem = 0;
    m_summary = {};
    m_summary.needleLength = int(m_matcher.needle().size());
    m_sinceFlush.start();
    // A limit of zero or less still allows one find. The limit is checked only between files;
    // inside a file the search is capped by `wanted`.
    const int limit = std::max(1, m_options.limit);
    while (x < m_paths.size() && celkem_vyskytu < limit) {
        if (!checkPause()) break;
        searchFile(m_paths.at(x));
        ++x;
    }
    flushRows(true);
    // `stopped` reports the flag even when the loop ended by the limit or at the end of the list.
    m_summary.stopped = m_stop.load();
    m_summary.finds = celkem_vyskytu;
    m_summary.filesWithFind = souboru_s_nalezem;
    m_summary.filesSearched = x;
    m_host.log(doneLogText(celkem_vyskytu), true);
    m_host.ended(m_summary);
}

void Tvyskyt::searchFile(const QString& path) {
    const QString shown = printable(path);
    // Per-file log lines are written only for lists of fewer than 16 files.
    if (m_paths.size() < kFewFiles) m_host.log({shown + QStringLiteral("..."), shown + QStringLiteral("...")}, true);
    const QString count = QString::number(souboru_s_nalezem);
    // x is still this file's index (searchAll increments it afterwards), so the first file reports
    // 0.
    m_host.progress(x, {QStringLiteral("nalezeno v ") + count, QStringLiteral("found in ") + count});

    if (!QFileInfo::exists(path)) {
        m_host.log({QStringLiteral("Soubor ") + shown + QStringLiteral(" nenalezen!"),
                    QStringLiteral("File ") + shown + QStringLiteral(" not found!")}, true);
        return;
    }
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // A file that cannot be opened reads as empty. It skips detection and both searches, gets no
    // text, and is listed as unreadable.
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    file.close();

    QString encodingName = QStringLiteral("UTF-8N");
    const TextEncoding* decoding = &TextEncoding::utf8NoBom();
    // With readUtf8N every file is taken as UTF-8 without BOM and is never skipped as binary.
    if (!m_options.readUtf8N && opened) {
        encodingName = detectEncodingNameOf(bytes);
        decoding = occurrenceDecoding(encodingName);
        if (!decoding) {
            m_host.log({QStringLiteral("Přeskočen binární soubor ") + shown, QStringLiteral("Binary file skipped ") + shown}, true);
            return;
        }
    }
    QByteArrayView view(bytes);
    // Only the chosen decoding's own byte-order mark is dropped, so both searches count positions
    // from after it.
    if (opened && file.error() == QFileDevice::NoError) {
        const QByteArray preamble = decoding->GetPreamble();
        if (!preamble.isEmpty() && view.startsWith(preamble)) view = view.sliced(preamble.size());
    }
    const int limit = std::max(1, m_options.limit);
    // Example: with limit 2000 and 1990 finds so far, this file may report at most 10. onlyFirst
    // asks for 1 regardless.
    const int wanted = m_options.onlyFirst ? 1 : limit - celkem_vyskytu;
    // A file counts as having a find only when at least one find was reported. Zero finds,
    // including a search stopped before its first find, put it in filesWithoutFind.
    auto counted = [&](int found) {
        if (found > 0) {
            ++souboru_s_nalezem;
            celkem_vyskytu += found;
        } else {
            m_summary.filesWithoutFind.append(path);
        }
    };

    // Where the bytes can be searched as they are, only the surroundings of the finds get decoded.
    // A file with a byte-order mark is not a file without one.
    if (opened && file.error() == QFileDevice::NoError && !(m_options.readUtf8N && view.startsWith("\xEF\xBB\xBF"))) {
        const ByteOccurrenceSearch* bytesSearch = nullptr;
        if (decoding == &TextEncoding::utf8NoBom() || decoding == &TextEncoding::utf8()) {
            // The detection has just checked every byte of a "UTF-8N (nebo ANSI)" file.
            const bool valid = encodingName == EncodingName::Utf8NOrAnsi ||
                               isValidUtf8(reinterpret_cast<const unsigned char*>(view.data()), std::size_t(view.size()));
            if (valid && m_utf8Bytes.usable()) bytesSearch = &m_utf8Bytes;
        } else if (decoding == &TextEncoding::ansi() && m_ansiBytes.usable()) {
            bytesSearch = &m_ansiBytes;
        }
        if (bytesSearch) {
            counted(bytesSearch->search(
                view, wanted,
                [&](const TextFind& find, QStringView context) {
                    addRow(path, find, context);
                    return true;
                },
                [this] { return checkPause(); }));
            // Once the byte search has run, the file is done and is not decoded as well.
            return;
        }
    }

    std::optional<QString> text;
    if (opened && file.error() == QFileDevice::NoError) {
        if (encodingName == EncodingName::Utf8NOrAnsi) {
            // The detection has just checked every byte: decode without checking them again.
            QString decoded(view.size(), Qt::Uninitialized);
            const auto* p = reinterpret_cast<const unsigned char*>(view.data());
            decoded.resize(qsizetype(decodeValidUtf8(p, std::size_t(view.size()),
                                                      reinterpret_cast<char16_t*>(decoded.data()))));
            text = std::move(decoded);
        } else if (!(m_options.readUtf8N && view.startsWith("\xEF\xBB\xBF"))) {
            text = decoding->decode(view);
        }
    }
    if (!text) {
        m_host.log({QStringLiteral("Chyba načítání ") + shown + QStringLiteral(" v ") + encodingName,
                    QStringLiteral("Error reading ") + shown + QStringLiteral(" in ") + encodingName}, true);
        m_summary.unreadable += path + QLatin1Char(' ');
        return;
    }

    // The whole text is the context source, so addRow slices each context by the find's absolute
    // positions.
    const QStringView whole(*text);
    counted(m_matcher.search(
        whole, wanted,
        [&](const TextFind& find) {
            addRow(path, find, whole);
            return true;
        },
        [this] { return checkPause(); }));
}

void Tvyskyt::addRow(const QString& path, const TextFind& find, QStringView text) {
    OccurrenceRow row;
    row.path = path;
    row.position = QString::number(find.line) + QLatin1Char(',') + QString::number(find.col);
    row.context = trimmedContext(text.sliced(find.contextStart, find.contextEnd - find.contextStart));
    // Example: a find at 120 with its context starting at 60 gives findPos 61. trimmedContext
    // removes only trailing characters, so this position stays valid.
    row.findPos = int(find.pos - find.contextStart + 1);
    m_batch.append(std::move(row));
    // Any row can trigger a hand-over once the batch is full or old enough.
    flushRows(false);
}

} // namespace quorvex::occurrences
