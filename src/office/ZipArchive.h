#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include "office/ZipLayout.h"

#include <optional>

struct zip;
struct zip_source;

namespace quorvex::office {

// A ZIP archive held in memory: the office documents' containers. libzip opens and checks it;
// entries are read by name and replaced. Every entry not replaced keeps its compressed data,
// compression method, position and time. A plain archive (ZipLayout: what office suites write)
// is read and rebuilt directly from its bytes; any other goes through libzip, which copies
// unchanged entries as they are and writes only inside a private temporary folder. Either way
// the new archive comes back as bytes, for the caller to write to disk with the program's own
// safe replacement (temporary file, rename, owner and mode kept).
class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive whose whole content is `bytes` (libzip checks its structure).
    bool open(const QByteArray& bytes, QString* errorText);
    bool isOpen() const { return m_zip != nullptr; }

    // Entry names as stored (forward slashes), in archive order.
    QStringList names() const;
    // An entry name that could not be extracted safely: absolute, a drive, or a ".." step.
    static bool isUnsafeName(const QString& name);
    // A part name as written with backslashes ("word\\document.xml") in the archive's form.
    static QString entryName(const QString& partName);

    // The uncompressed content of an entry; nothing when it is missing or cannot be read
    // (encrypted, damaged), with the reason.
    std::optional<QByteArray> read(const QString& name, QString* errorText) const;

    // What an entry is stored as: its compressed bytes exactly, method, CRC and time.
    struct StoredEntry {
        QString name;
        int method = 0;
        quint32 crc = 0;
        qint64 modified = 0;
        QByteArray compressed;
        bool operator==(const StoredEntry&) const = default;
    };
    QList<StoredEntry> storedEntries() const;

    // Replaces an existing entry's content, compressed with the method it had.
    bool replace(const QString& name, const QByteArray& content, QString* errorText);
    bool changed() const { return m_changed; }

    // The whole new archive with the replacements. The archive is closed afterwards.
    std::optional<QByteArray> commit(QString* errorText);

    // Whether reading and the commit go straight over the archive's bytes (not through libzip).
    bool isPlainLayout() const { return m_layout.has_value(); }

    void close();

private:
    std::optional<QByteArray> commitThroughLibzip(QString* errorText);

    QByteArray m_bytes;             // the archive libzip reads from
    zip_source* m_source = nullptr; // over m_bytes
    zip* m_zip = nullptr;
    std::optional<ZipLayout> m_layout; // when the archive is a plain one
    QMap<QString, QByteArray> m_replaced; // entries' new contents, applied by the commit
    bool m_changed = false;
};

} // namespace quorvex::office
