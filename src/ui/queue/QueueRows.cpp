/*
 * Keeps the queue rows in a list and mirrors every change into the LiveQueue item with the same
 * index, then emits a signal so the view can follow. appendEmpty, set (which setFind and
 * setReplace go through) and assign each update m_rows and the LiveQueue together before they
 * signal, so the two keep the same numbering. Setters ignore out-of-range indices, and at reads
 * them as an empty row.
 */
#include "ui/queue/QueueRows.h"

#include "engine/MarkerColours.h"

namespace quorvex::ui {

namespace {

// Replaces each LF with CR LF, so "a\nb" becomes "a\r\nb".
QString withCrLf(QString text) {
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

} // namespace

TQueueRows::TQueueRows(QObject* parent) : QObject(parent), m_live(std::make_shared<engine::LiveQueue>()) {}

const settings::QueueRow& TQueueRows::at(int n) const {
    // The function-local static gives out-of-range reads a reference that stays valid after the
    // call returns.
    static const settings::QueueRow empty;
    return n >= 0 && n < m_rows.size() ? m_rows.at(n) : empty;
}

engine::QueueItem TQueueRows::itemOf(const settings::QueueRow& row) {
    // A row with both texts empty becomes a default QueueItem, and no special definition is read
    // for it.
    if (row.find.text.isEmpty() && row.replace.text.isEmpty()) return {};
    return {withCrLf(row.find.text), withCrLf(row.replace.text), engine::readSpecialDefinition(row.find)};
}

void TQueueRows::appendEmpty(int count) {
    if (count <= 0) return;
    const int first = this->count();
    m_rows.resize(first + count);
    // With 3 rows and count 2, index 4 is set, so items 3 and 4 exist.
    m_live->setItem(first + count - 1, {}); // grows with empty items
    Q_EMIT rowsAppended(first, count);
}

void TQueueRows::set(int n, const settings::QueueRow& row) {
    if (n < 0 || n >= count()) return;
    m_rows[n] = row;
    m_live->setItem(n, itemOf(row));
    Q_EMIT rowChanged(n);
}

void TQueueRows::setFind(int n, const StyledText& find) {
    if (n < 0 || n >= count()) return;
    settings::QueueRow row = m_rows.at(n);
    row.find = find;
    set(n, row);
}

void TQueueRows::setReplace(int n, const StyledText& replace) {
    if (n < 0 || n >= count()) return;
    settings::QueueRow row = m_rows.at(n);
    row.replace = replace;
    set(n, row);
}

void TQueueRows::assign(QList<settings::QueueRow> rows) {
    m_rows = std::move(rows);
    QList<engine::QueueItem> items;
    items.reserve(m_rows.size());
    for (const settings::QueueRow& row : m_rows) items.append(itemOf(row));
    m_live->assign(std::move(items));
    Q_EMIT rowsReset();
}

} // namespace quorvex::ui
