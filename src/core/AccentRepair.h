#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace quorvex {

// Letters typed with a separate combining acute (U+0301) or caron (U+030C), as some keyboards
// and copied texts produce them ("a" followed by U+0301 instead of "á").

// The text holds at least one combining acute or caron.
bool holdsLooseAccent(QStringView text);

// One change of the repair: [position, position + length) becomes `replacement`.
struct AccentEdit {
    qsizetype position = 0;
    qsizetype length = 0;
    QString replacement;
    bool operator==(const AccentEdit&) const = default;
};

// The changes that repair `text`, in ascending order and not overlapping: a character followed
// by the mark becomes the one precomposed character Unicode has for the pair (its canonical
// composition, so ě, ý, ǵ and ǘ are made as well as á and ž); a mark that composes with nothing
// is deleted.
QList<AccentEdit> accentRepairs(QStringView text);

// `text` with every repair of accentRepairs() applied.
QString repairAccents(QStringView text);

} // namespace quorvex
