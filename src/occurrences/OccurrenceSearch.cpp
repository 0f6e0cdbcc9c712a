#include "occurrences/OccurrenceSearch.h"

#include <algorithm>
#include <tuple>

namespace quorvex::occurrences {

QString eolOfIndex(int index) {
    switch (index) {
    case 0: return QStringLiteral("\n");
    case 2: return QStringLiteral("\r");
    case 3: return QString(QChar(0x1E));
    case 4: return QStringLiteral("\n\r");
    case 5: return QString(QChar(0x15));
    default: return QStringLiteral("\r\n");
    }
}

QString convertedSearchText(const QString& text, const QString& eol) {
    if (eol == QLatin1String("\r\n")) return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), eol);
    return out;
}

QString asciiLower(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    const char16_t* in = text.utf16();
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = in[i];
        o[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    return out;
}

namespace {

// Line and column as the finds count them: CR LF is one line break, a lone CR or LF one each.
// A CR at the very end of a counted stretch is a break of its own even when the next stretch
// starts with LF, because every stretch is counted on its own.
struct Counters {
    int line = 1;
    int col = 1;
    bool afterCr = false;

    void advance(const char16_t* p, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = p[i];
            if (c == u'\r') {
                ++line;
                col = 1;
                afterCr = true;
            } else if (c == u'\n') {
                if (!afterCr) {
                    ++line;
                    col = 1;
                }
                afterCr = false;
            } else {
                ++col;
                afterCr = false;
            }
        }
    }
};

bool holdsAt(QStringView text, qsizetype k, QStringView what) {
    return k >= 0 && k + what.size() <= text.size() && text.sliced(k, what.size()) == what;
}

} // namespace

OccurrenceMatcher::OccurrenceMatcher(const OccurrenceOptions& options)
    : m_options(options),
      m_needle(convertedSearchText(options.searchText, options.eol)),
      m_lowerNeedle(asciiLower(m_needle)) {
    if (m_options.eol.isEmpty()) m_options.eol = QStringLiteral("\r\n");
}

// `base` is where the part of the text still to be searched begins (the end of the previous
// find): the context never reaches back before it.
qsizetype OccurrenceMatcher::contextStart(QStringView text, qsizetype base, qsizetype y) const {
    qsizetype start; // may fall before base; the cut-before search and the clamp take care of it
    if (!m_options.beforeInLines) {
        start = y - m_options.before;
    } else {
        // Each step looks for the last line-break character among the characters before the
        // one just in front of the previous position, so the character right before the find
        // is never the break it stops at.
        qsizetype p = y - base + 1; // 1-based in the rest
        for (int i = 0; i < m_options.before && p > 0; ++i) {
            qsizetype found = 0;
            for (qsizetype k = base + p - 3; k >= base; --k) {
                if (m_options.eol.contains(text[k])) {
                    found = k - base + 1;
                    break;
                }
            }
            p = found;
        }
        start = p > 0 ? base + p - 1 : base - 1;
    }
    if (!m_options.cutBefore.isEmpty()) {
        for (qsizetype k = y - 1; k >= std::max(start, base); --k) {
            if (holdsAt(text, k, m_options.cutBefore)) {
                start = k;
                break;
            }
        }
    }
    return std::max(start, base);
}

qsizetype OccurrenceMatcher::contextEnd(QStringView text, qsizetype y) const {
    const qsizetype findEnd = y + m_needle.size();
    qsizetype end;
    if (!m_options.afterInLines) {
        end = findEnd + m_options.after;
    } else {
        // Each step ends just after the first character of the next whole line break.
        end = findEnd;
        for (int i = 0; i < m_options.after; ++i) {
            const qsizetype f = text.indexOf(m_options.eol, end);
            if (f < 0) break;
            end = f + 1;
        }
    }
    end = std::min(end, text.size());
    if (!m_options.cutAfter.isEmpty() && end > findEnd) {
        // Only inside the context after the find: cutting may shorten it, never lengthen it.
        const qsizetype f = text.sliced(findEnd, end - findEnd).indexOf(m_options.cutAfter);
        if (f >= 0) end = findEnd + f + m_options.cutAfter.size();
    }
    return end;
}

std::pair<qsizetype, qsizetype> OccurrenceMatcher::context(QStringView text, qsizetype base, qsizetype y) const {
    const qsizetype start = contextStart(text, base, y);
    return {start, std::max(start, contextEnd(text, y))};
}

int OccurrenceMatcher::search(QStringView text, int maxFinds, const std::function<bool(const TextFind&)>& found,
                              const std::function<bool()>& keepGoing) const {
    if (m_needle.isEmpty() || maxFinds <= 0) return 0;
    QString lower;
    QStringView hay = text;
    QStringView needle = m_needle;
    if (!m_options.caseSensitive) {
        lower = asciiLower(text);
        hay = lower;
        needle = m_lowerNeedle;
    }
    const char16_t* chars = text.utf16();
    Counters running;
    qsizetype base = 0;
    int finds = 0;
    while (finds < maxFinds) {
        if (keepGoing && !keepGoing()) break;
        const qsizetype y = hay.indexOf(needle, base);
        if (y < 0) break;
        Counters at = running;
        at.advance(chars, base, y);
        TextFind find;
        find.pos = y;
        find.line = at.line;
        find.col = at.col;
        std::tie(find.contextStart, find.contextEnd) = context(text, base, y);
        ++finds;
        at.advance(chars, y, y + needle.size());
        at.afterCr = false;
        running = at;
        base = y + needle.size();
        if (!found(find)) break;
    }
    return finds;
}

QString trimmedContext(QStringView context) {
    qsizetype n = context.size();
    while (n > 0 && context[n - 1].unicode() <= 0x20) --n;
    return context.first(n).toString();
}

LocalText occurrenceSummary(int finds, int filesWithFind) {
    const QString n = QString::number(finds);
    const QString files = QString::number(filesWithFind);
    const QString in = (filesWithFind == 3 || filesWithFind == 4) ? QStringLiteral("ve") : QStringLiteral("v");
    return {QStringLiteral("Celkem ") + n + QStringLiteral(" nálezů ") + in + QLatin1Char(' ') + files +
                QStringLiteral(" souborech"),
            QStringLiteral("Total ") + n + QStringLiteral(" occurrences in ") + files + QStringLiteral(" files")};
}

LocalText doneLogText(int finds) {
    const QString n = QString::number(finds);
    return {QStringLiteral("hotovo (") + n + QStringLiteral(" nálezů)"),
            QStringLiteral("done (") + n + QStringLiteral(" matches)")};
}

LocalText unreadableFilesMessage(const QString& unreadable, bool readUtf8N) {
    constexpr qsizetype kShown = 2000;
    const QString shown = unreadable.left(kShown);
    const QString more = unreadable.size() > kShown ? QStringLiteral(" ...") : QString();
    const QString crlf = QStringLiteral("\r\n");
    const QString hint = readUtf8N ? QStringLiteral("Zkuste pro ně zrušit volbu \"Načíst v UTF-8N\".")
                                   : QStringLiteral("Zkuste pro ně zvolit \"Načíst v UTF-8N\".");
    return {QStringLiteral("Chyba načtení souborů: ") + shown + more + crlf + hint + crlf,
            QStringLiteral("Error in files: ") + shown + more + crlf + QStringLiteral("Try change \"Read as UTF-8N\".")};
}

} // namespace quorvex::occurrences
