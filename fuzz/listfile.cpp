// qxs.dat and exported lists: decoding by the preamble and splitting into entries.
#include "FuzzCheck.h"
#include "filelist/ListFile.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quorvex;
using quorvex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> text = filelist::decodeListFile(bytes);
    if (!text) return 0;
    const QStringList lines = filelist::listFileLines(*text);
    for (const QString& line : lines) {
        check(!line.isEmpty(), "empty entry");
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), "line break inside an entry");
        check(!line.front().isSpace() && !line.back().isSpace(), "entry not trimmed");
        filelist::isPatternLine(line);
    }
    // Entries written back and read again stay the same (the writer's own format). Broken UTF-16
    // (a lone surrogate) has no UTF-8 form; it is written as the replacement character.
    QStringList expected;
    for (const QString& line : lines) {
        // An entry may start with U+FEFF; QString::fromUtf8 would drop it as a byte-order mark.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        expected.append(utf8.decode(line.toUtf8()));
    }
    const std::optional<QString> again = filelist::decodeListFile(filelist::listFileBytes(lines));
    check(again.has_value(), "written list unreadable");
    check(filelist::listFileLines(*again) == expected, "written list reads back differently");
    return 0;
}
