/*
 * Finds folder entries whose byte names are lost by Qt's file-name decoding, and renders such
 * names for log lines. On Unix, the raw names are read with opendir/readdir. A name is kept when
 * re-encoding its decoded form does not give back the same bytes. For each such name, the shown
 * text, the decoded text and whether it is a folder are recorded. On other systems no names are
 * returned.
 */
#include "filelist/RawNames.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvex::filelist {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 when the byte there does not start one.
qsizetype utf8SequenceAt(const QByteArray& s, qsizetype i) {
    // The bytes are read as unsigned, so the masks and comparisons below see 0x80–0xFF rather than
    // negative values.
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(s.at(k)); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    qsizetype n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    // 0xC3 0xA9 gives n = 2 and cp = (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so the
    // result is 2. The overlong 0xC0 0x80 gives cp = 0, below the minimum, so the result is 0.
    if ((c & 0xe0) == 0xc0) { n = 2; cp = c & 0x1f; min = 0x80; }
    else if ((c & 0xf0) == 0xe0) { n = 3; cp = c & 0x0f; min = 0x800; }
    else if ((c & 0xf8) == 0xf0) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut short by the end of the name is rejected, so its lead byte is escaped on its
    // own.
    if (i + n > s.size()) return 0;
    for (qsizetype k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

} // namespace

QString escapedFileName(const QByteArray& raw) {
    QString out;
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype n = utf8SequenceAt(raw, i);
        if (n == 0) {
            // Only the offending byte is escaped, and scanning resumes at the next byte. For
            // example, "a\xffb" is shown as "a" + "\xff" + "b", with two lower-case hex digits.
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(raw.at(i)), 2, 16, QLatin1Char('0'));
            ++i;
        } else {
            out += QString::fromUtf8(raw.constData() + i, n);
            i += n;
        }
    }
    return out;
}

QList<UndecodableName> undecodableNames(const QString& folder) {
    QList<UndecodableName> names;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..") continue;
        const QString decoded = QFile::decodeName(raw);
        // A name whose bytes survive the round trip can be carried as a QString, so it is skipped.
        if (QFile::encodeName(decoded) == raw) continue;
        UndecodableName name;
        name.shown = escapedFileName(raw);
        name.decoded = decoded;
        struct stat st {};
        // A flag of 0 follows symlinks, so a link to a folder counts as a folder. A failed stat
        // leaves the entry marked as not a folder.
        name.folder = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        names.append(name);
    }
    ::closedir(dir);
#else
    (void)folder; // elsewhere the system's names are UTF-16 and always decode
#endif
    return names;
}

} // namespace quorvex::filelist
