/*
 * Every accessor holds the one mutex for its whole body, so the window and a run's worker never
 * see a half-changed list.
 */
#include "engine/LiveQueue.h"

#include <QMutexLocker>

namespace quorvex::engine {

int LiveQueue::count() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_items.size());
}

QueueItem LiveQueue::item(int n) const {
    QMutexLocker lock(&m_mutex);
    return n >= 0 && n < m_items.size() ? m_items.at(n) : QueueItem{};
}

QList<QueueItem> LiveQueue::items() const {
    QMutexLocker lock(&m_mutex);
    return m_items;
}

void LiveQueue::setItem(int n, const QueueItem& item) {
    if (n < 0) return;
    QMutexLocker lock(&m_mutex);
    // Growing fills any gap with default items, so setting row 5 of a three-row queue leaves rows
    // 3 and 4 empty.
    if (n >= m_items.size()) m_items.resize(n + 1);
    m_items[n] = item;
}

void LiveQueue::assign(QList<QueueItem> items) {
    QMutexLocker lock(&m_mutex);
    m_items = std::move(items);
}

void LiveQueue::clear() {
    QMutexLocker lock(&m_mutex);
    m_items.clear();
}

} // namespace quorvex::engine
