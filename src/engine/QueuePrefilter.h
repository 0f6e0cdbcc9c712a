#pragma once

#include "engine/MultiNeedle.h"
#include "engine/ReplaceTypes.h"

#include <QList>

#include <memory>
#include <vector>

namespace quorvex::encoding {
struct ReadEncoding;
}

namespace quorvex::engine {

struct FileBytes;

// For a queue run: tells which rows cannot find anything in a file's content as it stands, so
// that their search is skipped. One pass of a MultiNeedle over the content answers for all rows;
// the pass is made again only when the content (or the encoding it is read with) changes. The
// automaton is built for a set of rows and reused for every file until the rows change.
//
// Only plain rows are decided (no special definition), and only when the row read now is the
// row the automaton was built from; everything else is searched as usual.
class QueuePrefilter {
public:
    explicit QueuePrefilter(bool ignoreCase) : m_ignoreCase(ignoreCase) {}

    // The automaton for these rows. Rows are compared by find text and special definition.
    void build(const QList<QueueItem>& rows);
    const QList<QueueItem>& rows() const { return m_rows; }
    static bool sameRow(const QueueItem& a, const QueueItem& b) {
        return a.find == b.find && a.special == b.special;
    }

    // Row n, as read now, is a plain row the automaton was built from and covers.
    bool decides(int row, const QueueItem& item) const;

    // For a row decides() accepted: true when its find text does not occur in the text read from
    // `file` with `read`. *undecodableRest then tells whether bytes the encoding cannot read
    // follow that text (a search without hits reports them as a reading error).
    bool provesNoHit(int row, const FileBytes& file, const encoding::ReadEncoding& read, bool* undecodableRest);

private:
    void analyse(const FileBytes& file, const encoding::ReadEncoding& read);

    bool m_ignoreCase;
    QList<QueueItem> m_rows;
    std::unique_ptr<MultiNeedle> m_needles;
    // What the last pass looked at and found.
    bool m_analysed = false;
    quint64 m_generation = 0;
    const void* m_encoding = nullptr;
    int m_preamble = 0;
    bool m_undecodableRest = false;
    std::vector<char> m_found;
};

} // namespace quorvex::engine
