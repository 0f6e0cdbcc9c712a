/*
 * Applies the special find-and-replace kinds to a CR LF text and supplies the line-break helpers
 * they rely on. applySpecialKind sends each kind to its routine: kinds 5, 6 and 9 change the text
 * as a whole, kind 8 runs a cached regular expression, kind 4 without an occurrence rewrites line
 * by line, and kinds 1, 2, 3, 4 and 7 share one forward scan. The scanning routines move the text
 * into a ChangingText, which collects changes behind a write position and rebuilds the text once
 * in finish(). In ask mode each change goes first to the callback, which may reset the text, so
 * positions are re-clamped when the generation changes. Positions are UTF-16 indices; richPosition
 * and ChangingText::richPositionOf turn them into counts where CR LF is one character.
 */
#include "engine/SpecialKinds.h"

#include "engine/Regex16.h"
#include "engine/TextMatcher.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvex::engine {

namespace {

// The CR LF pair as a view, for searching and appending without building a string.
constexpr QStringView kCrLf = u"\r\n";
// A shared QString of CR LF for calls that take a QString, built once on first use.
const QString& crLf() {
    static const QString text = QStringLiteral("\r\n");
    return text;
}

// Lowercases only A to Z by adding 32 ('Q' 0x51 becomes 'q' 0x71); every other UTF-16 unit,
// accented letters included, is left as it is.
inline char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// A span reaching past either end of the text is no match, so callers may test beyond the text
// without their own bounds checks; unless case-sensitive, units are compared after foldAscii.
bool equalsAt(QStringView text, qsizetype at, QStringView what, bool caseSensitive) {
    if (at < 0 || at + what.size() > text.size())
        return false;
    const QStringView here = text.sliced(at, what.size());
    if (caseSensitive)
        return here == what;
    for (qsizetype i = 0; i < what.size(); ++i)
        if (foldAscii(here.at(i).unicode()) != foldAscii(what.at(i).unicode()))
            return false;
    return true;
}

// The start of the line that holds position `pos`: right after the nearest CR LF that ends at
// or before it.
qsizetype lineStartOf(QStringView text, qsizetype pos) {
    // Below 2 no CR LF can end at or before `pos`, and the search start pos - 2 would be negative.
    // In "ab\r\ncd" with pos 4 the pair at 2 is found and the line starts at 4.
    if (pos < 2)
        return 0;
    const qsizetype j = text.lastIndexOf(kCrLf, pos - 2);
    return j < 0 ? 0 : j + 2;
}

// The CR of the nearest CR LF at or after `pos`, or the end of the text.
qsizetype lineEndOf(QStringView text, qsizetype pos) {
    // Searching from `pos` itself means a CR at `pos` ends the line right there.
    const qsizetype e = text.indexOf(kCrLf, pos);
    return e < 0 ? text.size() : e;
}

// The lines of a text as a line list sees them: a line break at the very end starts no line.
QStringList splitLines(const QString& text, bool* endsWithBreak) {
    *endsWithBreak = text.endsWith(kCrLf);
    if (text.isEmpty())
        return {};
    // Splitting "a\r\nb\r\n" gives a, b and an empty last entry, which is dropped; "\r\n" alone
    // keeps one empty line, and an empty text gives no lines at all.
    QStringList lines = text.split(crLf());
    if (*endsWithBreak)
        lines.removeLast();
    return lines;
}

// The Czech message comes first, then the English one.
LocalText kindError(const QString& cs, const QString& en) { return LocalText{cs, en}; }

// A count typed into a digits-only field: nullopt when empty or not a whole number.
std::optional<qint64> fieldNumber(const QString& value) {
    bool ok = false;
    // Whitespace around the digits is ignored, and negative numbers are refused as well, so a
    // result is always zero or more.
    const qint64 n = value.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

// Kind 4 when the text must be absent: every line lacking the text before the marker becomes the
// replace text, and lines holding it stay. With includeLineBreak the break after a replaced line
// is left out, joining the replacement to the next line. The text is rewritten only when at least
// one line was replaced.
KindOutcome applyKind4Absent(QString& text, const KindItem& item) {
    KindOutcome outcome;
    const QString p = item.before();
    bool endsWithBreak = false;
    const QStringList lines = splitLines(text, &endsWithBreak);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const bool holds = findAsciiFolded(line, p, 0, item.caseSensitive) >= 0;
        if (holds) {
            out += line;
        } else {
            out += item.replace;
            ++outcome.hits;
        }
        const bool last = i + 1 == lines.size();
        if (!last && (holds || !item.parameters.includeLineBreak))
            out += kCrLf;
    }
    if (outcome.hits > 0)
        text = out;
    return outcome;
}

// Kind 6: "abcdef" with count 2 at the start becomes "cdef", and with count 9 it becomes empty. An
// empty text counts no hit; any other text counts one hit, count 0 included.
KindOutcome applyKind6(QString& text, const KindItem& item) {
    KindOutcome outcome;
    const std::optional<qint64> n = fieldNumber(item.parameters.removeCount);
    if (!n) {
        outcome.error = kindError(QStringLiteral("počet znaků k odstranění není číslo: \"") + item.parameters.removeCount +
                                      QStringLiteral("\""),
                                  QStringLiteral("the number of characters to remove is not a number: \"") +
                                      item.parameters.removeCount + QStringLiteral("\""));
        return outcome;
    }
    if (text.isEmpty())
        return outcome;
    outcome.hits = 1;
    if (*n < text.size()) {
        if (item.parameters.removeAtStart)
            text.remove(0, *n);
        else
            text.chop(*n);
    } else {
        text.clear();
    }
    return outcome;
}

// Kind 9: M comes from otherLine only for copy and swap, otherwise it is 1. If line L or M does
// not exist the text stays as it is, without a hit; "a\r\nb\r\nc" with L 1, M 3 and swap becomes
// "c\r\nb\r\na".
KindOutcome applyKind9(QString& text, const KindItem& item) {
    KindOutcome outcome;
    const SpecialParameters& p = item.parameters;
    const std::optional<qint64> l = fieldNumber(p.lineNumber);
    if (!l || *l == 0) {
        outcome.error = kindError(QStringLiteral("číslo řádku není kladné číslo: \"") + p.lineNumber + QStringLiteral("\""),
                                  QStringLiteral("the line number is not a positive number: \"") + p.lineNumber +
                                      QStringLiteral("\""));
        return outcome;
    }
    const bool usesOther = p.lineOperation == CopyOtherLine || p.lineOperation == SwapWithLine;
    qint64 m = 1;
    if (usesOther && !p.otherLine.trimmed().isEmpty()) {
        const std::optional<qint64> other = fieldNumber(p.otherLine);
        if (!other || *other == 0) {
            outcome.error = kindError(QStringLiteral("číslo druhého řádku není kladné číslo: \"") + p.otherLine +
                                          QStringLiteral("\""),
                                      QStringLiteral("the number of the other line is not a positive number: \"") +
                                          p.otherLine + QStringLiteral("\""));
            return outcome;
        }
        m = *other;
    }
    bool endsWithBreak = false;
    QStringList lines = splitLines(text, &endsWithBreak);
    // M is checked even when unused, but it is then 1, so this asks only for at least L lines.
    if (lines.size() < *l || lines.size() < m)
        return outcome; // beyond the text: nothing happens
    const qsizetype li = *l - 1;
    const qsizetype mi = m - 1;
    switch (p.lineOperation) {
    case CopyOtherLine:
        lines[li] = lines.at(mi);
        break;
    case SwapWithLine:
        lines.swapItemsAt(li, mi);
        break;
    case DeleteLine:
        lines.removeAt(li);
        break;
    case EmptyLine:
        lines[li].clear();
        break;
    case ReplaceWithText:
        lines[li] = item.replace;
        break;
    default:
        return outcome;
    }
    outcome.hits = 1;
    text = lines.join(kCrLf);
    // A break that ended the text is put back, unless deleting the only line left no lines.
    if (endsWithBreak && !lines.isEmpty())
        text += kCrLf;
    return outcome;
}

LocalText regexError(const QString& message) {
    return kindError(QStringLiteral("chybný regulární výraz: ") + message,
                     QStringLiteral("invalid regular expression: ") + message);
}

// Kind 8: the pattern is the find text with the marker left out. Case folding follows
// caseSensitive, and multiline makes ^ and $ match at every line; a pattern that does not compile
// is reported as an error with the engine's message.
KindOutcome applyKind8(QString& text, const KindItem& item, const AskForChange* ask) {
    KindOutcome outcome;
    const QString pattern = item.before() + item.after();
    QString error;
    const Regex16* regex = Regex16::cached(pattern, !item.caseSensitive, item.parameters.multiline, &error);
    if (!regex) {
        outcome.error = regexError(error);
        return outcome;
    }
    if (!ask) {
        // With onlyFirst only one match is substituted; a negative count means the substitution
        // failed.
        const qint64 n = regex->substituteAll(text, item.replace, !item.onlyFirst, &error);
        if (n < 0)
            outcome.error = regexError(error);
        else
            outcome.hits = n;
        return outcome;
    }
    // Ask mode: the replace text is taken literally over the whole match, and matching goes on
    // behind the inserted text, so a replacement the pattern matches again is not offered anew.
    ChangingText changing(std::move(text)); // alone with it, it can be finished in place
    qsizetype from = 0;
    for (;;) {
        qsizetype s = 0, e = 0;
        const int rc = regex->match(changing.source(), from, &s, &e, &error);
        if (rc < 0) {
            outcome.error = regexError(error);
            break;
        }
        if (rc == 0)
            break;
        // An empty match would be found again at the same place, so the next search starts one
        // unit further.
        const qsizetype next = e > s ? e : e + 1;
        const int generation = changing.generation();
        const qsizetype curStart = changing.toCurrent(s);
        const qsizetype curEnd = changing.toCurrent(e);
        const AskAnswer answer = (*ask)(changing, curStart, curEnd);
        // After an edit in the dialog the source is the edited text and current positions are
        // source positions again, so the match is clamped into it.
        if (changing.generation() != generation) { // edited in the dialog
            s = std::min(curStart, changing.source().size());
            e = std::clamp(curEnd, s, changing.source().size());
        }
        if (answer == AskAnswer::Keep) {
            // Keep resumes at the end of the match, recomputed from the clamped span after an
            // edit.
            from = changing.generation() != generation ? (e > s ? e : e + 1) : next;
            continue;
        }
        if (answer == AskAnswer::NextFile || answer == AskAnswer::Stop) {
            outcome.endAnswer = answer;
            break;
        }
        // s and e are source positions; replace moves the write position to e, so every later
        // match has to lie at or after it.
        changing.replace(s, e, item.replace);
        ++outcome.hits;
        from = e > s ? e : e + 1;
        if (item.onlyFirst)
            break;
    }
    // On every exit, errors and Stop included, the changes made so far are written back to the
    // text.
    text = changing.finish();
    return outcome;
}

// Kinds 1, 2, 3, 4 (occurring) and 7 share this scan: find P from q, work out the span and its new
// text for the kind, ask if asked, then replace and go on after the span. q always ends past the P
// just found, so the loop ends when P is found no more.
KindOutcome applyScanKind(QString& text, const KindItem& item, const AskForChange* ask) {
    KindOutcome outcome;
    const QString p = item.before();
    const QString a = item.after();
    // An empty P would match everywhere; checkSpecialDefinition refuses a marker at position 1 for
    // these kinds.
    if (p.isEmpty()) {
        outcome.error = kindError(QStringLiteral("značka speciální definice nesmí být na začátku hledaného textu"),
                                  QStringLiteral("the special definition marker may not be the first character of the "
                                                 "find text"));
        return outcome;
    }
    const bool cs = item.caseSensitive;
    const SpecialParameters& par = item.parameters;
    ChangingText changing(std::move(text)); // alone with it, it can be finished in place
    qsizetype q = 0;
    for (;;) {
        // replace() never changes the source; only a reset in the dialog does, so every position
        // here is a source position.
        const QString& t = changing.source();
        qsizetype s = findAsciiFolded(t, p, q, cs);
        if (s < 0)
            break;
        q = s + p.size();
        qsizetype spanStart = s;
        qsizetype spanEnd = q;
        QString newText = item.replace;
        bool allowed = true;
        bool endScan = false;
        switch (item.kind) {
        case 1: {
            // Kind 1: the span runs from P to the next upTo, and is replaced only when A stands
            // there too, A then being taken in. No upTo in the rest ends the scan. For P "x", A
            // and upTo "y" in "1x2y", u is 3 and the span [1, 4) is replaced.
            const qsizetype u = par.upTo.isEmpty() ? -1 : findAsciiFolded(t, par.upTo, q, cs);
            if (u < 0) {
                endScan = true;
                break;
            }
            q = u;
            allowed = equalsAt(t, q, a, cs);
            if (allowed)
                q += a.size();
            spanEnd = q;
            break;
        }
        case 2:
            // Kind 2: the count is clipped to the end of the text and a negative count acts as 0;
            // then A must follow unless empty. With count 5, P "id" and A ";" in "id12345;" the
            // span is [0, 8).
            q = std::min<qsizetype>(q + std::max(par.count, 0), t.size());
            allowed = a.isEmpty() || equalsAt(t, q, a, cs);
            if (allowed)
                q += a.size();
            spanEnd = q;
            break;
        case 3:
            // Kind 3: P alone is replaced, unless mustNotFollow comes right after it; a refused P
            // is skipped with q already behind it.
            allowed = item.mustNotFollow.isEmpty() || !equalsAt(t, q, item.mustNotFollow, cs);
            break;
        case 4: {
            // Kind 4: the whole line holding P, its start never before the write position that an
            // earlier change on the same line already passed. The line's CR LF is taken in only
            // when one follows and it is not the break that ends the text.
            spanStart = std::max(lineStartOf(t, s), changing.writePosition());
            qsizetype e = lineEndOf(t, q);
            if (par.includeLineBreak && e < t.size() && e + 2 != t.size())
                e += 2;
            spanEnd = e;
            break;
        }
        case 7: {
            // Kind 7: the line is kept and a copy with each P in it replaced goes before or after
            // it, joined by CR LF; the whole line is the span, so q continues after it.
            spanStart = std::max(lineStartOf(t, s), changing.writePosition());
            spanEnd = lineEndOf(t, q);
            const QString line = t.mid(spanStart, spanEnd - spanStart);
            std::vector<qsizetype> hits;
            const TextMatcher matcher(p, !cs);
            const qsizetype n = matcher.findAll(line, hits);
            const QString copy = replaceHits(line, hits, n, p.size(), item.replace);
            newText = par.copyBefore ? copy + crLf() + line : line + crLf() + copy;
            break;
        }
        default:
            endScan = true;
            break;
        }
        // Any other kind ends the scan at once, with no change.
        if (endScan)
            break;
        if (!allowed)
            continue;
        if (ask) {
            const int generation = changing.generation();
            const qsizetype curS = changing.toCurrent(s);
            const qsizetype curStart = changing.toCurrent(spanStart);
            const qsizetype curEnd = changing.toCurrent(spanEnd);
            const AskAnswer answer = (*ask)(changing, curStart, curEnd);
            if (changing.generation() != generation) { // edited in the dialog: current positions
                const qsizetype size = changing.source().size();
                s = std::min(curS, size);
                spanStart = std::min(curStart, size);
                spanEnd = std::clamp(curEnd, spanStart, size);
            }
            if (answer == AskAnswer::Keep) {
                // Keep searches again from one past the start of this P, so an overlapping P can
                // still be found.
                q = s + 1;
                continue;
            }
            if (answer == AskAnswer::NextFile || answer == AskAnswer::Stop) {
                outcome.endAnswer = answer;
                break;
            }
        }
        // The write position and q both move to spanEnd, so no change overlaps another.
        changing.replace(spanStart, spanEnd, newText);
        ++outcome.hits;
        q = spanEnd;
        if (item.onlyFirst)
            break;
    }
    text = changing.finish();
    return outcome;
}

} // namespace

// With nothing written the source is the current text; otherwise the changed part is joined with
// the source from the write position.
QString ChangingText::current() const {
    if (m_written == 0)
        return m_source;
    QString out = m_done;
    out += QStringView(m_source).sliced(m_written);
    return out;
}

// Clamping keeps start at or after the write position and end at or after start, so a span
// reaching into written text only replaces the unwritten part. For source "hello world" with
// nothing written, replace(6, 11, "there") makes the changed text "hello there" and the write
// position 11.
void ChangingText::replace(qsizetype start, qsizetype end, QStringView with) {
    start = std::clamp(start, m_written, m_source.size());
    end = std::clamp(end, start, m_source.size());
    m_done += QStringView(m_source).sliced(m_written, start - m_written);
    m_done += with;
    m_written = end;
}

// The generation is raised so a running scan sees the text changed under it; the break counters
// restart because the texts they counted are gone.
void ChangingText::reset(QString text) {
    m_source = std::move(text);
    m_done.clear();
    m_written = 0;
    ++m_generation;
    m_doneBreaks.restart(0);
    m_sourceBreaks.restart(0);
}

// Joins the changed part with the rest of the source and leaves nothing written. For a changed
// part of 7 units, a write position of 5 and a source of 10, the 5 remaining units move from index
// 5 to 7, the changed part fills 0 to 7, and the size is 12.
QString ChangingText::finish() {
    m_doneBreaks.restart(0);
    m_sourceBreaks.restart(0);
    if (m_written == 0)
        return m_source;
    if (m_source.isDetached()) {
        // The source is ours alone: the changes go in place, so a large text with a few
        // changes is not held twice (growing it moves its pages instead of copying them).
        const qsizetype rest = m_source.size() - m_written;
        const qsizetype size = m_done.size() + rest;
        if (size > m_source.size())
            m_source.resize(size);
        QChar* data = m_source.data();
        // memmove, as the rest may overlap its new place; when the changed part is shorter than
        // the written source it moves left and truncate drops the tail.
        std::memmove(data + m_done.size(), data + m_written, size_t(rest) * sizeof(QChar));
        std::copy_n(m_done.constData(), m_done.size(), data);
        m_source.truncate(size);
    } else {
        // A shared source is not written into; the rest is appended to the changed part instead.
        m_done += QStringView(m_source).sliced(m_written);
        m_source = std::move(m_done);
    }
    m_done = QString();
    m_written = 0;
    return m_source;
}

// Keeps `pairs` as the count of CR LF pairs wholly in [anchor, at) as `at` moves to `to`, which is
// clamped to [anchor, text size]. Moving forward adds the pairs of [at, to) and one whose CR stood
// just before the old `at`; moving back subtracts those of [to, at) likewise. Each call costs
// about the distance moved.
qsizetype ChangingText::BreakCount::moveTo(QStringView text, qsizetype to) {
    to = std::clamp(to, anchor, text.size());
    // A pair across `from` (its CR before, its LF at it) lies in the longer span only.
    const auto pairsBetween = [&](qsizetype from, qsizetype end) {
        const qsizetype inside = end - from >= 2 ? text.sliced(from, end - from).count(kCrLf) : 0;
        // from > anchor keeps a pair whose CR lies before the anchor out of the count.
        const bool across = from > anchor && from < end && text.at(from - 1) == u'\r' && text.at(from) == u'\n';
        return inside + (across ? 1 : 0);
    };
    if (to >= at)
        pairs += pairsBetween(at, to);
    else
        pairs -= pairsBetween(to, at);
    at = to;
    return pairs;
}

// Up to the end of the changed part only its own pairs count. Beyond it, all its pairs are added
// to those of the source from the write position, and the source counter restarts when the write
// position has moved since it was last used.
qsizetype ChangingText::richPositionOf(qsizetype currentPos) {
    const qsizetype doneSize = m_done.size();
    if (currentPos <= doneSize)
        return currentPos - m_doneBreaks.moveTo(m_done, currentPos);
    qsizetype pairs = m_doneBreaks.moveTo(m_done, doneSize);
    if (m_sourceBreaks.anchor != m_written)
        m_sourceBreaks.restart(m_written);
    pairs += m_sourceBreaks.moveTo(m_source, currentPos - doneSize + m_written);
    // The changed text may end in the CR of a pair whose LF opens the rest of the source.
    if (doneSize > 0 && m_done.back() == u'\r' && m_written < m_source.size() && m_source.at(m_written) == u'\n')
        ++pairs;
    return currentPos - pairs;
}

// markerPos is 1-based, so the marker is at index markerPos - 1: for find "ab»cd" with markerPos
// 3, before() is "ab" and after() is "cd". A markerPos below 1 makes both empty.
QString KindItem::before() const {
    return find.left(std::max(markerPos - 1, 0));
}

QString KindItem::after() const { return markerPos < 1 ? QString() : find.mid(markerPos); }

bool kindAsks(int kind, const SpecialParameters& parameters) {
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
        return true;
    case 4:
        return parameters.lineOccurs;
    default:
        return false;
    }
}

// Kinds that do not ask run without the callback; an unknown kind gives an outcome with no hits
// and no error.
KindOutcome applySpecialKind(QString& text, const KindItem& item, const AskForChange* ask) {
    if (ask && !kindAsks(item.kind, item.parameters))
        ask = nullptr;
    switch (item.kind) {
    case 5: {
        // Kind 5 always counts one hit, even for an empty text.
        text = item.parameters.addAtStart ? item.replace + text : text + item.replace;
        KindOutcome outcome;
        outcome.hits = 1;
        return outcome;
    }
    case 6:
        return applyKind6(text, item);
    case 9:
        return applyKind9(text, item);
    case 8:
        return applyKind8(text, item, ask);
    case 4:
        if (!item.parameters.lineOccurs)
            return applyKind4Absent(text, item);
        return applyScanKind(text, item, ask);
    case 1:
    case 2:
    case 3:
    case 7:
        return applyScanKind(text, item, ask);
    default:
        return {};
    }
}

namespace {

// The widened text, or nothing when every line break is CR LF already.
std::optional<QString> widened(QStringView text) {
    // Nothing is copied until the first break that needs changing; from then on the text up to
    // each such break is copied and CR LF put in its place. A lone CR, a lone LF and an LF CR pair
    // each become one CR LF: "a\nb\n\rc" becomes "a\r\nb\r\nc".
    QString out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    qsizetype copiedTo = 0;
    bool changed = false;
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        // An LF followed by a CR is taken as one break, not two.
        const bool pair = i + 1 < n && text.at(i + 1).unicode() == (c == u'\r' ? u'\n' : u'\r');
        if (c == u'\r' && pair) { // already CR LF
            i += 2;
            continue;
        }
        if (!changed) {
            out.reserve(n + n / 16 + 16);
            changed = true;
        }
        out += text.sliced(copiedTo, i - copiedTo);
        out += kCrLf;
        i += pair ? 2 : 1;
        copiedTo = i;
    }
    if (!changed)
        return std::nullopt;
    out += text.sliced(copiedTo);
    return out;
}

} // namespace

QString widenLineBreaks(QStringView text) {
    std::optional<QString> out = widened(text);
    return out ? std::move(*out) : text.toString();
}

QString widenLineBreaks(const QString& text) {
    std::optional<QString> out = widened(text);
    return out ? std::move(*out) : text;
}

// Only pairs whose LF lies before pos are counted. For "ab\r\ncd", pos 4 gives 3; pos 3, at the
// LF, gives 3 as well, since that pair is not yet whole before it.
qsizetype richPosition(QStringView text, qsizetype pos) {
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    qsizetype breaks = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype j = text.indexOf(kCrLf, from);
        if (j < 0 || j + 1 >= pos)
            break;
        ++breaks;
        from = j + 2;
    }
    return pos - breaks;
}

// An empty needle, a negative start or a start leaving too little room finds nothing. Unless
// case-sensitive, each position whose unit folds like the needle's first is checked in full with
// equalsAt.
qsizetype findAsciiFolded(QStringView text, QStringView needle, qsizetype from, bool caseSensitive) {
    if (needle.isEmpty() || from < 0 || from > text.size() - needle.size())
        return -1;
    if (caseSensitive)
        return text.indexOf(needle, from);
    const char16_t first = foldAscii(needle.at(0).unicode());
    const qsizetype last = text.size() - needle.size();
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = from; i <= last; ++i) {
        if (foldAscii(data[i]) != first)
            continue;
        if (equalsAt(text, i, needle, false))
            return i;
    }
    return -1;
}

} // namespace quorvex::engine
