/*
 * Keeps the rows of the occurrence grid and paints them. TOccurrenceModel holds the rows and the
 * length of the search text they were found with. TOccurrenceDelegate reads both back through the
 * model to split each context into the part before the find, the find and the rest. drawPiece then
 * draws each part with one shared Pen, so every part starts where the previous one ended.
 * lineBreakGlyph decides which characters are drawn as line-break glyphs and how many characters
 * each glyph consumes.
 */
#include "ui/occurrences/OccurrenceGrid.h"

#include "occurrences/OccurrenceRows.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace quorvex::ui {

using occurrences::OccurrenceRow;

namespace {
const QColor kCell{66, 66, 66};
// The selected cell (a search around lands on it) stands out from its neighbours.
const QColor kSelectedCell{88, 88, 88};
const QColor kGlyph{0, 255, 255};
const QColor kFind{255, 255, 0};

// The font of the path and position columns; the context column uses contextFont instead.
QFont textFont() { return QFont(QStringLiteral("Tahoma")); }
// The first family the system has; measuring and drawing then resolve to the same font.
QFont contextFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}
} // namespace

QVariant TOccurrenceModel::data(const QModelIndex& index, int role) const {
    // Rows past the end, and invalid indexes, give an empty QVariant rather than an out-of-range
    // access.
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const OccurrenceRow& r = m_rows.at(index.row());
    // Only the path column has a tooltip, and it carries the same text as the cell.
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == 0)) {
        switch (index.column()) {
        case 0: return r.path;
        case 1: return r.position;
        default: return r.context;
        }
    }
    return {};
}

QVariant TOccurrenceModel::headerData(int, Qt::Orientation, int role) const {
    // The fixed row stays empty.
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

// A reset rather than row removals; the needle length stored here is what paint later uses as the
// length of the highlighted find.
void TOccurrenceModel::clear(int needleLength) {
    beginResetModel();
    m_rows.clear();
    m_needleLength = needleLength;
    endResetModel();
}

void TOccurrenceModel::append(const QList<OccurrenceRow>& rows) {
    // Without this return, an empty list would make beginInsertRows get a last row one below its
    // first.
    if (rows.isEmpty()) return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows += rows;
    endInsertRows();
}

// Pairs count as one break: "\r\n" and "\n\r" each give two glyphs and set taken to 2, while a
// lone "\r" or "\n" sets it to 1. 0x15 and 0x85 share one glyph.
QString lineBreakGlyph(QStringView text, qsizetype i, int* taken) {
    const char16_t c = text[i].unicode();
    const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
    *taken = 1;
    switch (c) {
    case u'\r':
        if (next == u'\n') {
            *taken = 2;
            return QStringLiteral("\u240D\u240A");
        }
        return QStringLiteral("\u240D");
    case u'\n':
        if (next == u'\r') {
            *taken = 2;
            return QStringLiteral("\u240A\u240D");
        }
        return QStringLiteral("\u240A");
    case 0x1E: return QStringLiteral("\u241E");
    case 0x15:
    case 0x85: return QStringLiteral("\u2424");
    default:
        *taken = 0;
        return {};
    }
}

int TOccurrenceDelegate::lineHeight() {
    // Three pixels of spacing are added to the font's height between screen lines of a context.
    return std::max(QFontMetrics(contextFont()).height() + 3, 0);
}

int TOccurrenceDelegate::multiLineRowHeight(const QString& context) {
    // For example, a line height of 18 and a context of 3 lines give 18*3+10 = 64; a height below
    // kDefaultRowHeight (30) is raised to 30.
    return std::max(kDefaultRowHeight, lineHeight() * occurrences::contextLineCount(context) + 10);
}

namespace {

// One pen is passed through all the pieces of a cell, so x and y carry on from one piece to the
// next.
struct Pen {
    QPainter* painter;
    int left;   // the cell's left text edge
    int x;
    int y;      // baseline
    int lineHeight;
    bool multiLine;
};

void drawPiece(Pen& pen, QStringView piece, const QColor& text, const QColor& glyph, bool bold) {
    QFont font = contextFont();
    font.setBold(bold);
    pen.painter->setFont(font);
    // Measured on the device drawn on, so that the pieces join without gaps.
    const QFontMetrics metrics(font, pen.painter->device());
    qsizetype runStart = 0;
    // Draws the plain characters gathered since the last glyph, with tabs shown as blanks, and
    // moves x past them.
    auto flush = [&](qsizetype end) {
        if (end <= runStart) return;
        QString run = piece.sliced(runStart, end - runStart).toString();
        run.replace(QLatin1Char('\t'), QLatin1Char(' '));
        pen.painter->setPen(text);
        pen.painter->drawText(pen.x, pen.y, run);
        pen.x += metrics.horizontalAdvance(run);
    };
    for (qsizetype i = 0; i < piece.size();) {
        int taken = 0;
        const QString g = lineBreakGlyph(piece, i, &taken);
        if (taken == 0) {
            ++i;
            continue;
        }
        flush(i);
        pen.painter->setPen(glyph);
        // The glyph is drawn one pixel above the baseline and in its own colour.
        pen.painter->drawText(pen.x, pen.y - 1, g);
        pen.x += metrics.horizontalAdvance(g);
        // In multi-line mode each break returns x to the left edge and moves y down one line;
        // otherwise the text continues on the same line.
        if (pen.multiLine) {
            pen.x = pen.left;
            pen.y += pen.lineHeight;
        }
        i += taken;
        runStart = i;
    }
    flush(piece.size());
}

} // namespace

void TOccurrenceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->fillRect(option.rect, (option.state & QStyle::State_Selected) ? kSelectedCell : kCell);
    // The clip keeps long contexts from painting over neighbouring cells.
    painter->setClipRect(option.rect);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int left = option.rect.left() + 2;
    if (index.column() < 2) {
        painter->setFont(textFont());
        painter->setPen(Qt::white);
        const QFontMetrics metrics(painter->font());
        painter->drawText(left, option.rect.top() + 8 + metrics.ascent(), text);
        painter->restore();
        return;
    }
    const auto* model = qobject_cast<const TOccurrenceModel*>(index.model());
    const QFontMetrics metrics(contextFont());
    Pen pen{painter, left, left, option.rect.top() + 8 + metrics.ascent(), lineHeight(), m_multiLine};
    // Without a TOccurrenceModel, findPos is 0, so the whole context is drawn without a highlight.
    const int findPos = model ? model->row(index.row()).findPos : 0;
    // findPieces gives the lengths of the part before the find and of the find; the rest of the
    // context follows from them.
    const occurrences::FindPieces pieces =
        occurrences::findPieces(int(text.size()), findPos, model ? model->needleLength() : 0);
    if (findPos <= 0) {
        drawPiece(pen, text, Qt::white, kGlyph, false);
    } else {
        QStringView before = QStringView(text).first(pieces.before);
        // In single-line mode, leading blanks before the find are dropped so the row starts with
        // visible text.
        if (!m_multiLine) {
            while (!before.isEmpty() && before.front().isSpace()) before = before.sliced(1);
        }
        drawPiece(pen, before, Qt::white, kGlyph, false);
        drawPiece(pen, QStringView(text).sliced(pieces.before, pieces.find), kFind, kFind, true);
        drawPiece(pen, QStringView(text).sliced(pieces.before + pieces.find), Qt::white, kGlyph, false);
    }
    painter->restore();
}

} // namespace quorvex::ui
