#pragma once

#include "settings/HistoryEntries.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace quorvex::ui {

// The rows of the History tab: one per pair entry of qx.cfg, in file order. Columns 0 and 1 are
// what `historie_sg` shows (the texts as plain text, decoded once when the history is shown);
// columns 2 and 3 are what the hidden `historie_sg2` holds (the two Base64 fields as stored).
class THistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FindText, ReplaceText, FindField, ReplaceField, ColumnCount };

    struct Row {
        settings::PairEntry entry;
        QString findText;
        QString replaceText; // trimmed
        bool readable = true;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<Row> rows);
    const Row& row(int index) const { return m_rows.at(index); }
    const QList<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The language switch and the show set the two titles.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

private:
    QList<Row> m_rows;
    QString m_titles[2];
};

} // namespace quorvex::ui
