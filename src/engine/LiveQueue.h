#pragma once

#include "engine/ReplaceTypes.h"

#include <QList>
#include <QMutex>

namespace quorvex::engine {

// The queue rows as the run reads them: shared between the window, which changes them as the
// user edits, imports or loads, and a run's worker, which reads row n when it reaches the row's
// item. Every access takes the lock; a row is handed out as a copy (its strings are shared, so
// that costs no text copy). Row n of the queue tab is item n here, empty rows included.
class LiveQueue {
public:
    int count() const;
    // Row n; an empty row outside the queue.
    QueueItem item(int n) const;
    QList<QueueItem> items() const;

    // Sets row n; the queue grows with empty rows when n lies beyond its end.
    void setItem(int n, const QueueItem& item);
    void assign(QList<QueueItem> items);
    void clear();

private:
    mutable QMutex m_mutex;
    QList<QueueItem> m_items;
};

} // namespace quorvex::engine
