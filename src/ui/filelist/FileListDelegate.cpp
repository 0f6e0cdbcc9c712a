/*
 * Paints the working list's rows and sizes them. A row whose text contains a TAB is drawn in two
 * columns while the twoColumns callback returns true. The part before the TAB is an encoding name
 * in a colour computed from it, and the part after is the path, drawn from a column wide enough
 * for every known encoding name. All other rows are drawn as one line. sizeHint measures with the
 * same column so sideways scrolling reaches the path's end, and every row gets the fixed line
 * height. Unset callbacks count as false.
 */
#include "ui/filelist/FileListDelegate.h"

#include "encoding/EncodingDetection.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/widgets/Palette.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace quorvex::ui {

namespace {

constexpr int kTextInset = 2;

} // namespace

TFileListDelegate::TFileListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// For "UTF-8", the second character 'T' is 84 and the length is 5, so red = (84·6 + 7) % 255 = 511
// % 255 = 1. A name shorter than two characters gives red 7.
QColor TFileListDelegate::encodingNameColour(const QString& name) {
    const int second = name.size() > 1 ? name.at(1).unicode() : 0;
    const int red = static_cast<int>((static_cast<qint64>(second) * (name.size() + 1) + 7) % 255);
    return QColor(red, 0x78, 0x78);
}

QString TFileListDelegate::shownEncodingName(const QString& name, bool english) {
    if (!english) return name;
    QString shown = name;
    shown.replace(QStringLiteral("(nebo "), QStringLiteral("(or "));
    return shown;
}

// Recomputed on every paint and size hint from the font and language, so zoom or a language switch
// moves the column at once.
int TFileListDelegate::pathColumn(const QFont& font, bool english) {
    namespace name = encoding::EncodingName;
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& n : {name::NotFound, name::Utf8, name::Unicode, name::UnicodeBE, name::AnsiOrUtf8N,
                             name::Utf8NOrAnsi, name::Ansi, name::Binary})
        widest = std::max(widest, metrics.horizontalAdvance(shownEncodingName(n, english)));
    // The left inset, then the widest translated name, then the padding.
    return kTextInset + widest + kColumnPadding;
}

void TFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool marked = (option.state & QStyle::State_Selected) != 0;
    const QRect rect = option.rect;
    painter->save();
    painter->setFont(option.font);
    // Marked rows get the amber background, and their text is drawn black below.
    if (marked) painter->fillRect(rect, kMarkedBackground);

    const QRect textRect = rect.adjusted(kTextInset, kTextInset, 0, 0);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0 && m_twoColumns && m_twoColumns()) {
        const bool english = englishActive();
        const int column = pathColumn(option.font, english);
        const QString name = text.left(tab);
        painter->setPen(encodingNameColour(name));
        // The name box runs from the inset to the column, so a name never overlaps the path.
        painter->drawText(QRect(textRect.left(), textRect.top(), column - kTextInset, textRect.height()), flags,
                          shownEncodingName(name, english));
        painter->setPen(marked ? QColor(Qt::black) : kLabelText);
        // Clamped at zero for rows narrower than the column.
        painter->drawText(QRect(rect.left() + column, textRect.top(), std::max(0, rect.width() - column), textRect.height()),
                          flags, text.mid(tab + 1));
    } else {
        painter->setPen(marked ? QColor(Qt::black) : option.palette.color(QPalette::Text));
        painter->drawText(textRect, flags, text);
    }

    // The focus frame is left out when the list holds only its placeholder.
    if ((option.state & QStyle::State_HasFocus) && !(m_placeholderOnly && m_placeholderOnly())) {
        QStyleOptionFocusRect focus;
        // Copies only the base QStyleOption part of the item option into the focus option.
        focus.QStyleOption::operator=(option);
        focus.rect = rect;
        focus.backgroundColor = marked ? kMarkedBackground : option.palette.color(QPalette::Base);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    int width = QStyledItemDelegate::sizeHint(option, index).width();
    const QString text = index.data(Qt::DisplayRole).toString();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0 && m_twoColumns && m_twoColumns()) {
        // The list scrolls sideways as far as the path drawn after the name column reaches.
        const QFontMetrics metrics(option.font);
        width = pathColumn(option.font, englishActive()) + metrics.horizontalAdvance(text.mid(tab + 1)) + kTextInset;
    }
    // The height is always m_lineHeight, whatever the font.
    return {width, m_lineHeight};
}

} // namespace quorvex::ui
