/*
 * Holds the history rows for two views that share one model: columns 0 and 1 carry the decoded
 * texts, and columns 2 and 3 carry the stored fields. setRows replaces all rows inside a model
 * reset, so both views drop their current selection along with the old rows.
 */
#include "ui/history/HistoryModel.h"

namespace quorvex::ui {

void THistoryModel::setRows(QList<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int THistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int THistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant THistoryModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty value instead of being read.
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    // A text of several lines shows its first line at the top of the row, not its middle one.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    // Only the display role carries text; each column maps to one field of the row, and readable
    // is never shown.
    if (role != Qt::DisplayRole) return {};
    const Row& r = m_rows.at(index.row());
    switch (index.column()) {
    case FindText: return r.findText;
    case ReplaceText: return r.replaceText;
    case FindField: return r.entry.findField;
    case ReplaceField: return r.entry.replaceField;
    default: return {};
    }
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the two text columns have titles; the field columns fall back to the default numbered
    // header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2) return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool THistoryModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole) || section < 0 || section >= 2)
        return false;
    m_titles[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

} // namespace quorvex::ui
