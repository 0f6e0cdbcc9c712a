// qx.cfg as the first loading pass reads it: the line grammar and every value form.
#include "FuzzCheck.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigLoad.h"

#include "encoding/TextEncoding.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quorvex;
using quorvex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A failed decode falls back to empty text, so the loading steps still run.
    const QString text = encoding::TextEncoding::ansi().decode(bytes).value_or(QString());
    const QStringList lines = settings::splitConfigLines(text);
    for (const QString& line : lines) {
        check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), "line break inside a line");
        const settings::ConfigLine parsed = settings::parseConfigLine(line);
        // Parsed keys must already be lower case, and a non-empty key can only come from a line
        // that has '='.
        check(parsed.key == parsed.key.toLower(), "key not lower case");
        check(parsed.key.isEmpty() || line.contains(QLatin1Char('=')), "key without =");
    }
    const settings::LoadedConfig config = settings::loadConfigLines(lines);
    for (const settings::BadNumberLine& bad : config.badNumbers) {
        // Line numbers are 1-based positions in lines.
        check(bad.lineNumber >= 1 && bad.lineNumber <= lines.size(), "bad line number");
        // A reported value may be at most kBadNumberShown characters plus 3 more.
        check(bad.value.size() <= settings::kBadNumberShown + 3, "bad number not cut");
    }
    // Each pending setting is converted only to run the conversion on fuzzed input; the result is
    // discarded.
    for (const settings::PendingSetting& p : config.pending) settings::pendingNumber(p);
    return 0;
}
