/*
 * Makes a QLabel act as a link: it swaps the WindowText palette colour on enter and leave, and
 * turns a finished left click into clicked().
 */
#include "ui/widgets/HoverLabel.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace quorvex::ui {

THoverLabel::THoverLabel(const QString& text, QWidget* parent, QColor hover, QColor normal)
    : QLabel(text, parent), m_hover(hover), m_normal(normal) {
    setCursor(Qt::PointingHandCursor);
    setTextColor(m_normal);
}

void THoverLabel::setTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor THoverLabel::textColor() const { return palette().color(QPalette::WindowText); }

void THoverLabel::enterEvent(QEnterEvent* event) {
    setTextColor(m_hover);
    QLabel::enterEvent(event);
}

void THoverLabel::leaveEvent(QEvent* event) {
    setTextColor(m_normal);
    QLabel::leaveEvent(event);
}

void THoverLabel::mouseReleaseEvent(QMouseEvent* event) {
    // clicked() is emitted only if the release is still inside the label, so pressing and dragging
    // off cancels the click. The base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace quorvex::ui
