#include "core/AccentRepair.h"

namespace quorvex {

namespace {

constexpr char16_t kAcute = 0x0301;
constexpr char16_t kCaron = 0x030C;

bool isLooseAccent(QChar c) { return c.unicode() == kAcute || c.unicode() == kCaron; }

} // namespace

bool holdsLooseAccent(QStringView text) {
    for (QChar c : text)
        if (isLooseAccent(c)) return true;
    return false;
}

QList<AccentEdit> accentRepairs(QStringView text) {
    QList<AccentEdit> edits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLooseAccent(text.at(i))) continue;
        // The letter the mark belongs to, with the other marks between them ("u" + diaeresis +
        // acute is one letter): unless an earlier edit took part of it already (a second mark
        // after a composed letter is deleted).
        qsizetype start = i;
        while (start > 0 && text.at(start - 1).isMark()) --start;
        if (start > 0) --start;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate()) --start;
        const bool baseFree = start < i && !text.at(start).isMark() &&
                              (edits.isEmpty() || edits.last().position + edits.last().length <= start);
        if (baseFree) {
            const QStringView cluster = text.mid(start, i + 1 - start);
            const QString nfc = cluster.toString().normalized(QString::NormalizationForm_C);
            if (!holdsLooseAccent(nfc)) {
                edits.append({start, cluster.size(), nfc});
                continue;
            }
        }
        edits.append({i, 1, QString()});
    }
    return edits;
}

QString repairAccents(QStringView text) {
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const AccentEdit& edit : accentRepairs(text)) {
        out += text.mid(at, edit.position - at);
        out += edit.replacement;
        at = edit.position + edit.length;
    }
    out += text.mid(at);
    return out;
}

} // namespace quorvex
