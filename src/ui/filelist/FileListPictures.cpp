/*
 * Paints the empty-list hint into a pixmap of kPictureSize, filled with the editor background so
 * it blends into the list. Only the language flag changes the result: it picks the title and hint
 * texts, while fonts, layout and arrow stay the same.
 */
#include "ui/filelist/FileListPictures.h"

#include "ui/widgets/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvex::ui {

// A hint drawn on the list's own background: two lines of text and an arrow bending down to the
// right, towards the button that opens the folder browser.
QPixmap emptyListPicture(bool english) {
    QPixmap picture(kPictureSize);
    picture.fill(kEditorBackground);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    QFont title = interfaceFont(17);
    title.setBold(true);
    p.setFont(title);
    p.setPen(kEditorText);
    p.drawText(QRect(14, 10, kPictureSize.width() - 28, 26), Qt::AlignLeft | Qt::AlignVCenter,
               english ? QStringLiteral("Add files") : QString::fromUtf8("Přidej soubory"));
    p.setFont(interfaceFont(12));
    p.setPen(kLabelText);
    // The hint's box is 90 px narrower than the picture, which leaves the right-hand strip free
    // for the arrow.
    p.drawText(QRect(14, 38, kPictureSize.width() - 90, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               english ? QStringLiteral("with the button below, or drag them here from your file manager")
                       : QString::fromUtf8("tlačítkem vpravo dole, nebo je sem přetáhněte ze správce souborů"));

    QPainterPath arrow;
    // The curve ends 6 px above the tip, inside the head: the head is a downward triangle 16 px
    // wide and 12 px high whose apex is the tip.
    const QPointF tip(kPictureSize.width() - 22.0, kPictureSize.height() - 8.0);
    arrow.moveTo(kPictureSize.width() - 70.0, 22.0);
    arrow.cubicTo(kPictureSize.width() - 30.0, 24.0, kPictureSize.width() - 22.0, 45.0, tip.x(), tip.y() - 6.0);
    p.setPen(QPen(kEditorText, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPolygonF head;
    head << tip << QPointF(tip.x() - 8, tip.y() - 12) << QPointF(tip.x() + 8, tip.y() - 12);
    p.setPen(Qt::NoPen);
    p.setBrush(kEditorText);
    p.drawPolygon(head);
    return picture;
}

} // namespace quorvex::ui
