#pragma once

#include "core/LocalText.h"
#include "engine/ReplaceTypes.h"
#include "engine/SpecialParameters.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvex::engine {

// A text being changed from front to back. The changes are collected behind a write position,
// so a file with many changes is rebuilt once instead of once per change; `current()` gives the
// whole text as it stands now (for showing it), at a price linear in its length.
class ChangingText {
public:
    explicit ChangingText(QString text) : m_source(std::move(text)) {}

    // The text the scan reads: the original from the write position on.
    const QString& source() const { return m_source; }
    // Where the source stands in the current text.
    qsizetype toCurrent(qsizetype sourcePos) const { return m_done.size() + sourcePos - m_written; }
    qsizetype currentSize() const { return toCurrent(m_source.size()); }
    // The first position of the source a change may still touch.
    qsizetype writePosition() const { return m_written; }
    // The changed text before the write position: the current text is this, then the source
    // from the write position on.
    const QString& changed() const { return m_done; }
    QString current() const;
    // richPosition() of a current position, without building the current text. Questions move
    // forward through the text, so the count of line breaks is carried on from the last call
    // and each call costs about the distance from it.
    qsizetype richPositionOf(qsizetype currentPos);

    // [start, end) of the source (both at or after the write position) becomes `with`.
    void replace(qsizetype start, qsizetype end, QStringView with);
    // The whole current text is replaced (the user edited it); the source is the new text and
    // positions of the current text are source positions again.
    void reset(QString text);
    QString finish();
    // Counts the resets, so a scan can tell that the text was edited under it.
    int generation() const { return m_generation; }

private:
    // Counts the CR LF pairs lying wholly in [anchor, at) of a text, moved along it.
    struct BreakCount {
        qsizetype anchor = 0;
        qsizetype at = 0;
        qsizetype pairs = 0;
        void restart(qsizetype from) {
            anchor = at = from;
            pairs = 0;
        }
        qsizetype moveTo(QStringView text, qsizetype to);
    };

    QString m_source;
    QString m_done;          // the changed text before the write position
    qsizetype m_written = 0; // source up to here is in m_done
    int m_generation = 0;
    BreakCount m_doneBreaks;   // over m_done from 0; m_done only grows at its end
    BreakCount m_sourceBreaks; // over m_source from the write position
};

// Ask mode: the question for one change of the text, [start, end) in current positions. It may
// replace the text (edits in the dialog); the answer Change, Keep, NextFile or Stop (change all
// is answered Change).
using AskForChange = std::function<AskAnswer(ChangingText& text, qsizetype start, qsizetype end)>;

// What applying a special definition to a text gives.
struct KindOutcome {
    qint64 hits = 0;
    AskAnswer endAnswer = AskAnswer::None; // NextFile or Stop when a question ended the scan
    std::optional<LocalText> error;        // the definition cannot be applied: why
};

// One item with a special definition.
struct KindItem {
    int kind = 0;
    QString find;          // the find text with the marker
    int markerPos = 0;     // 1-based, line breaks counted as CR LF
    QString replace;
    QString mustNotFollow; // kind 3
    SpecialParameters parameters;
    bool caseSensitive = false;
    bool onlyFirst = false;

    QString before() const; // P: the find text before the marker
    QString after() const;  // A: the find text after the marker
};

// Applies the definition of `item` to `text` (line breaks CR LF). With `ask` the kinds that ask
// put every change to it first; the others never ask.
KindOutcome applySpecialKind(QString& text, const KindItem& item, const AskForChange* ask);

// Whether a kind asks before its changes in ask mode (kind 4 only for lines that hold the text).
bool kindAsks(int kind, const SpecialParameters& parameters);

// Every line break (CR LF, LF CR, lone CR, lone LF) as CR LF.
QString widenLineBreaks(QStringView text);
// The same; a text that needs no change comes back shared, not copied.
QString widenLineBreaks(const QString& text);

// The position of `pos` when every CR LF counts as one character (as the dialog's text counts).
qsizetype richPosition(QStringView text, qsizetype pos);

// Occurrence search where, unless case-sensitive, only the letters A-Z and a-z are folded.
qsizetype findAsciiFolded(QStringView text, QStringView needle, qsizetype from, bool caseSensitive);

} // namespace quorvex::engine
