// CSV: the import reader of queue rows, and the export cell writer read back by it.
#include "FuzzCheck.h"
#include "core/CsvField.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quorvex;
using quorvex::fuzz::check;

namespace {

bool startsLikeFormula(const QString& cell) {
    return !cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // As an imported line (the import reads line by line).
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (const std::optional<CsvPair> pair = csvImportPair(line))
            check(pair->first.size() + pair->second.size() <= line.size() + 1, "fields longer than the line");

    // As two exported cells: a line the writer makes reads back as those cells (formula guard
    // included); cells with line breaks cannot be imported, which reads line by line.
    const qsizetype half = text.size() / 2;
    const QString a = text.left(half), b = text.mid(half);
    if (a.contains(QLatin1Char('\n')) || b.contains(QLatin1Char('\n')) || a.contains(QLatin1Char('\r')) ||
        b.contains(QLatin1Char('\r')))
        return 0;
    QString line = csvLine({a, b});
    line.chop(2); // CR LF
    const std::optional<CsvPair> back = csvImportPair(line);
    check(back.has_value(), "written line has no separator");
    check(back->first == (startsLikeFormula(a) ? QLatin1Char('\'') + a : a), "first cell differs");
    check(back->second == (startsLikeFormula(b) ? QLatin1Char('\'') + b : b), "second cell differs");
    return 0;
}
