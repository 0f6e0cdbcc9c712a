#pragma once

#include <QColor>
#include <QLabel>

namespace quorvex::ui {

// A label that acts as a link: its text takes the hover colour while the mouse is over it and
// the normal colour when the mouse leaves; a left click emits clicked().
class THoverLabel : public QLabel {
    Q_OBJECT
public:
    explicit THoverLabel(const QString& text, QWidget* parent = nullptr, QColor hover = Qt::yellow,
                         QColor normal = Qt::white);

    void setTextColor(const QColor& color);
    QColor textColor() const;

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_hover;
    QColor m_normal;
};

} // namespace quorvex::ui
