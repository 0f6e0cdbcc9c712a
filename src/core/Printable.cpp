/*
 * Escapes control characters and line separators so that outside text stays on one log line.
 * printable returns the input unchanged when nothing needs escaping; otherwise it rebuilds the
 * string.
 */
#include "core/Printable.h"

namespace quorvex {

namespace {

bool needsEscape(char16_t c) {
    // C0, DEL, C1, and the Unicode line and paragraph separators that editors break lines at.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

QString printable(const QString& text) {
    bool clean = true;
    for (QChar c : text) {
        if (needsEscape(c.unicode())) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (needsEscape(u)) {
            out += u < 0x100 ? QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace quorvex
