#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quorvex::office {

// The layout of a plain ZIP archive read straight from its bytes: one volume, no ZIP64 records,
// nothing before the first entry or after the end record's comment, entries that do not overlap
// and whose local headers agree with the central directory on the name. That is what office
// suites write, and for it the entries are inflated and the archive rebuilt here, without the
// round trips through libzip's own files. Anything else is not parsed (`parse` gives nothing)
// and the caller goes the general way.
class ZipLayout {
public:
    struct Entry {
        QByteArray name;            // as stored in the central directory
        quint16 flags = 0;          // general purpose bits
        quint16 method = 0;         // 0 stored, 8 deflated, anything else is only copied
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        qint64 centralOffset = 0;   // its central directory record
        qint64 centralLength = 0;
        qint64 localOffset = 0;     // its local header
        qint64 dataOffset = 0;      // its compressed data
        qint64 spanEnd = 0;         // where the next local header (or the directory) starts
        bool zip64Extra = false;    // an extra field with 64-bit sizes, in either header
    };

    static std::optional<ZipLayout> parse(const QByteArray& bytes);

    // In central directory order (libzip's index order).
    const QList<Entry>& entries() const { return m_entries; }

    // Whether the entry can be read here: stored or deflated, and not encrypted.
    bool canRead(int index) const;
    // The entry's content, its size and CRC checked against the central directory.
    std::optional<QByteArray> read(int index, QString* errorText) const;

    // Whether these entries can be replaced here (each one readable, no 64-bit extra fields).
    bool canRebuild(const QMap<int, QByteArray>& contents) const;
    // The whole archive with the entries given replaced, each compressed with the method it
    // had. Every other entry keeps its local header, data and data descriptor byte for byte, in
    // the same order; the central directory records keep everything but the new offsets (and,
    // for a replaced entry, its CRC and sizes, with no data descriptor any more); the end record
    // keeps the comment.
    std::optional<QByteArray> rebuild(const QMap<int, QByteArray>& contents, QString* errorText) const;

    // The deflate level of replaced entries, where ISA-L's compressor cannot take one (it leaves
    // no room): the fastest, as compressing a changed part is the largest cost of storing a
    // document. Level 2 takes a third longer for a part about 1 % smaller; the default level 6
    // twice as long for none.
    static constexpr int kDeflateLevel = 1;

private:
    QByteArray m_bytes;
    QList<Entry> m_entries;
    qint64 m_centralOffset = 0;
    qint64 m_endOffset = 0; // the end of central directory record
};

} // namespace quorvex::office
