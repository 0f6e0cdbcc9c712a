/*
 * Paints each row of a file list: a selected row gets the marked background, and a row whose
 * display text holds a tab can be split into two columns. The split happens only when the
 * `m_twoColumns` callback is set and returns true. The part before the tab is then drawn as a name
 * in a colour computed from that name, and the rest from `kPathColumn` onward. A focus frame comes
 * from the widget's style unless the `m_placeholderOnly` callback reports true. Every row has the
 * fixed height `m_lineHeight`.
 */
#include "ui/FileListDelegate.h"

#include "ui/ActiveLanguage.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace quorvex::ui {

namespace {

constexpr int kTextInset = 2;

} // namespace

TFileListDelegate::TFileListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The same name always gives the same colour. Only the red part varies, computed from the second
// character's code and the name's length. For "AB": 'B' is 66, so (66 * 3 + 7) % 255 = 205. A name
// shorter than two characters uses 0 there.
QColor TFileListDelegate::encodingNameColour(const QString& name) {
    const int second = name.size() > 1 ? name.at(1).unicode() : 0;
    // The sum is taken in 64 bits so a long name cannot overflow before the modulo, which keeps
    // red within 0..254.
    const int red = static_cast<int>((static_cast<qint64>(second) * (name.size() + 1) + 7) % 255);
    return QColor(red, 0x78, 0x78);
}

QString TFileListDelegate::shownEncodingName(const QString& name, bool english) {
    // Every occurrence is replaced, not just the first.
    if (!english) return name;
    QString shown = name;
    shown.replace(QStringLiteral("(nebo "), QStringLiteral("(or "));
    return shown;
}

void TFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool marked = (option.state & QStyle::State_Selected) != 0;
    const QRect rect = option.rect;
    // Font and pen changes stay local to this row because of the save here and the restore at the
    // end.
    painter->save();
    painter->setFont(option.font);
    if (marked) painter->fillRect(rect, kMarkedBackground);

    // Text is inset on the left and top only; the right and bottom edges stay on the row's edges.
    const QRect textRect = rect.adjusted(kTextInset, kTextInset, 0, 0);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // Both callbacks are optional, so each is tested for being set before it is called. A row
    // without a tab is always drawn as one column.
    if (tab >= 0 && m_twoColumns && m_twoColumns()) {
        const QString name = text.left(tab);
        painter->setPen(encodingNameColour(name));
        // The right edge is pulled in so the name column ends where the second column begins at
        // `rect.left() + kPathColumn`.
        painter->drawText(textRect.adjusted(0, 0, -(rect.width() - kPathColumn), 0), flags,
                          shownEncodingName(name, englishActive()));
        // A selected row uses black on the marked background; otherwise the fixed label colour is
        // used, not the palette's text colour.
        painter->setPen(marked ? QColor(Qt::black) : kLabelText);
        painter->drawText(QRect(rect.left() + kPathColumn, textRect.top(), rect.width() - kPathColumn, textRect.height()),
                          flags, text.mid(tab + 1));
    } else {
        painter->setPen(marked ? QColor(Qt::black) : option.palette.color(QPalette::Text));
        painter->drawText(textRect, flags, text);
    }

    // A focused row gets no frame while the list shows only its placeholder.
    if ((option.state & QStyle::State_HasFocus) && !(m_placeholderOnly && m_placeholderOnly())) {
        QStyleOptionFocusRect focus;
        // Only the base `QStyleOption` part of the item option is copied (state, palette,
        // direction and so on); rect and background are then set for the frame.
        focus.QStyleOption::operator=(option);
        focus.rect = rect;
        // The frame's background matches what was painted under it, so the style can pick a
        // contrasting frame.
        focus.backgroundColor = marked ? kMarkedBackground : option.palette.color(QPalette::Base);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only the width comes from the base delegate; the height ignores font and content so that all
    // rows line up.
    const int width = QStyledItemDelegate::sizeHint(option, index).width();
    return {width, m_lineHeight};
}

} // namespace quorvex::ui
