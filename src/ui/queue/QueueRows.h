#pragma once

#include "engine/LiveQueue.h"
#include "engine/ReplaceTypes.h"
#include "settings/QueueFile.h"

#include <QList>
#include <QObject>

#include <memory>

namespace quorvex::ui {

// The rows of the replacement queue as data, row 0 first, numbered without gaps. Every change
// goes on to the LiveQueue at once, so that a run going meanwhile reads row n as the window
// shows it (row n is item n there, empty rows included).
class TQueueRows : public QObject {
    Q_OBJECT
public:
    explicit TQueueRows(QObject* parent = nullptr);

    std::shared_ptr<engine::LiveQueue> live() const { return m_live; }

    int count() const { return static_cast<int>(m_rows.size()); }
    // Row n; an empty row outside the queue.
    const settings::QueueRow& at(int n) const;
    const QList<settings::QueueRow>& all() const { return m_rows; }

    void appendEmpty(int count = 1);
    void set(int n, const settings::QueueRow& row);
    void setFind(int n, const StyledText& find);
    void setReplace(int n, const StyledText& replace);
    void assign(QList<settings::QueueRow> rows);
    void clear() { assign({}); }

    // What the run reads of a row: the texts with CR LF line breaks, as the main editors give
    // them, and the special definition its find text carries.
    static engine::QueueItem itemOf(const settings::QueueRow& row);

Q_SIGNALS:
    void rowsReset();
    void rowsAppended(int first, int count);
    void rowChanged(int n);

private:
    QList<settings::QueueRow> m_rows;
    std::shared_ptr<engine::LiveQueue> m_live;
};

} // namespace quorvex::ui
