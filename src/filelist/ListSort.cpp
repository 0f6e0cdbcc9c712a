/*
 * Computes the order of the working list as a permutation of indexes, and never reorders the list
 * itself. In the two whole-entry modes, the entry texts are compared directly. Every other mode
 * first builds one Keyed record per entry, so each file is looked at once rather than in every
 * comparison. Those records are then sorted by their key, with the bare path breaking ties. Both
 * sorts are stable.
 */
#include "filelist/ListSort.h"

#include "encoding/EncodingDetection.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace quorvex::filelist {

namespace {

char16_t asciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

struct Keyed {
    QString key;
    qint64 size = 0;
    QString path;
    QString entry;
};

} // namespace

// "abc" against "ABD" compares 'C' with 'D' and gives -1. "a" comes before "_" because 'A' (0x41)
// is below '_' (0x5F).
int compareAsciiNoCase(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = asciiUpper(a.at(i).unicode());
        const char16_t y = asciiUpper(b.at(i).unicode());
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// In these two pairings the start of the entry is itself the key (the path, or the encoding name
// before the TAB), so no file needs to be read.
bool ordersByWholeEntry(SortMode mode, bool displayEncoding) {
    return (mode == SortMode::Alphabetical && !displayEncoding) || (mode == SortMode::Encoding && displayEncoding);
}

QString dateKey(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    // The fields have fixed widths, so comparing the texts compares the times field by field. A
    // missing file's "" is a prefix of every other key, so that file sorts first.
    return info.lastModified().toString(QStringLiteral("yy-MM-dd hh:mm:ss"));
}

QString extensionKey(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "archive.tar.gz" gives ".GZ". "README" gives "". ".bashrc" has its dot at 0 and gives
    // ".BASHRC".
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

// The -1 for an unreadable file sorts it before every readable one, including empty files.
qint64 sizeKey(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return -1;
    return file.size();
}

std::vector<int> sortOrder(const QStringList& entries, SortMode mode, bool displayEncoding) {
    std::vector<int> order(static_cast<std::size_t>(entries.size()));
    std::iota(order.begin(), order.end(), 0);
    if (mode == SortMode::Unsorted) return order;

    if (ordersByWholeEntry(mode, displayEncoding)) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return compareAsciiNoCase(entries.at(a), entries.at(b)) < 0; });
        return order;
    }

    // The keys are built once per entry, indexed like `entries`, so the comparator only reads
    // them.
    std::vector<Keyed> keyed(order.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        Keyed& k = keyed[i];
        k.entry = entries.at(static_cast<qsizetype>(i));
        k.path = encoding::StripEncodingPrefix(k.entry, displayEncoding);
        switch (mode) {
        case SortMode::Alphabetical: k.key = k.path; break;
        case SortMode::Date: k.key = dateKey(k.path); break;
        case SortMode::Encoding: k.key = encoding::DetectEncodingName(k.path); break;
        case SortMode::Extension: k.key = extensionKey(k.path); break;
        case SortMode::Size: k.size = sizeKey(k.path); break;
        case SortMode::Unsorted: break;
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](int ia, int ib) {
        const Keyed& a = keyed[static_cast<std::size_t>(ia)];
        const Keyed& b = keyed[static_cast<std::size_t>(ib)];
        // In size mode the text key is left empty and only the sizes compare. Equal sizes, like
        // equal keys in the other modes, fall through to the path.
        if (mode == SortMode::Size) {
            if (a.size != b.size) return a.size < b.size;
        } else if (const int c = compareAsciiNoCase(a.key, b.key); c != 0) {
            return c < 0;
        }
        return compareAsciiNoCase(a.path, b.path) < 0;
    });
    return order;
}

} // namespace quorvex::filelist
