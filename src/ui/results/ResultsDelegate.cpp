/*
 * Picks a background for each row from the text in its status column and paints every cell of that
 * row with it, with row 0 as a plain strip.
 */
#include "ui/results/ResultsDelegate.h"

#include <QPainter>

namespace quorvex::ui {

// An empty status gives an invalid QColor. "OK" has its own colour, the two not-found texts share
// one, and any other non-empty status falls through to the last colour.
QColor resultStatusColour(const QString& status) {
    if (status.isEmpty()) return {};
    if (status == QStringLiteral("OK")) return QColor(0xF9, 0xFF, 0xE1);
    if (status == QStringLiteral("text nenalezen") || status == QStringLiteral("text not found"))
        return QColor(0xFC, 0xBA, 0xBA);
    return QColor(0xF5, 0x80, 0x80);
}

void TResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QColor buttonFace = option.palette.color(QPalette::Button);
    painter->save();
    // Row 0 gets only the button face, with no text and no selection veil.
    if (index.row() == 0) {
        painter->fillRect(option.rect, buttonFace);
        painter->restore();
        return;
    }
    // Every cell reads column 1 of its own row, so all cells in a row share one colour.
    const QString status = index.sibling(index.row(), kStatusColumn).data().toString();
    const QColor colour = resultStatusColour(status);
    painter->fillRect(option.rect, colour.isValid() ? colour : buttonFace);
    if (option.state & QStyle::State_Selected) {
        // The status colour stays recognisable under the selection.
        QColor veil = option.palette.color(QPalette::Highlight);
        veil.setAlpha(90);
        painter->fillRect(option.rect, veil);
    }
    const QRect textRect = option.rect.adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset);
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(Qt::black);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
    painter->restore();
}

} // namespace quorvex::ui
