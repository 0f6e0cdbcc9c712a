#pragma once

#include "filenames/TFilenamePreview.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <memory>

namespace quorvex::ui {

// The preview grid's data: one row per file, the path and its new path. The header holds the
// two column titles, which the language switch sets.
class TFileNameModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFileNameModel(QObject* parent = nullptr);

    void setPreview(std::shared_ptr<const filenames::PreviewResult> preview);
    const filenames::PreviewResult* preview() const { return m_preview.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

    // The row's new name would leave the folder; the rename refuses it.
    bool unsafe(int row) const;

private:
    std::shared_ptr<const filenames::PreviewResult> m_preview;
    QString m_titles[2];
};

// Draws the preview rows: light when the name stays, pink when it changes, a line on the right
// edge when the text does not fit; a name the rename refuses is drawn in dark red.
class TFileNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace quorvex::ui
