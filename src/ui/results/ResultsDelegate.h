#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace quorvex::ui {

// Background of a Results row by its status; an invalid colour for a row without a status,
// which takes the style's button face.
QColor resultStatusColour(const QString& status);

// Draws the Results table: the fixed first row as a plain button-face strip, every other cell on
// its row's status colour with black text 2 pixels inside the cell.
class TResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int kStatusColumn = 1;
    static constexpr int kTextInset = 2;
};

} // namespace quorvex::ui
