/*
 * Backs the rename preview grid: TFileNameModel shows a shared PreviewResult as two columns, old
 * path and new path, and TFileNameDelegate paints each cell from both columns of its row.
 * setPreview swaps the whole result inside a model reset, so views re-read every row rather than
 * tracking single changes. The delegate uses the model's unsafe() flag to draw refused new names
 * in red; with any other model it never does.
 */
#include "ui/filenames/FileNameGrid.h"

#include "ui/language/ActiveLanguage.h"

#include <QPainter>

namespace quorvex::ui {

namespace {

const QColor kSameName{249, 255, 225};
const QColor kNewName{252, 186, 186};
const QColor kEmptyRow{66, 66, 66};
const QColor kRefusedText{160, 0, 0};

} // namespace

TFileNameModel::TFileNameModel(QObject* parent) : QAbstractTableModel(parent) {
    m_titles[0] = QString::fromUtf8("Původní název");
    m_titles[1] = QString::fromUtf8("Nový název");
}

void TFileNameModel::setPreview(std::shared_ptr<const filenames::PreviewResult> preview) {
    beginResetModel();
    m_preview = std::move(preview);
    endResetModel();
}

int TFileNameModel::rowCount(const QModelIndex& parent) const {
    // With no preview the grid is empty; otherwise the row count follows oldPaths alone.
    return parent.isValid() || !m_preview ? 0 : int(m_preview->oldPaths.size());
}

int TFileNameModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

bool TFileNameModel::unsafe(int row) const {
    // Checked against the unsafe list's own length, so a row beyond that list counts as allowed.
    return m_preview && row >= 0 && row < m_preview->unsafe.size() && m_preview->unsafe.at(row);
}

QVariant TFileNameModel::data(const QModelIndex& index, int role) const {
    if (!m_preview || !index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? m_preview->oldPaths.at(index.row()) : m_preview->newPaths.at(index.row());
    // The warning appears only on the new-name cell of a refused row, in the language active when
    // the tooltip is asked for.
    if (role == Qt::ToolTipRole && index.column() == 1 && unsafe(index.row()))
        return englishActive() ? QStringLiteral("invalid name: the file would leave its folder")
                               : QString::fromUtf8("neplatný název: soubor by opustil svou složku");
    return {};
}

QVariant TFileNameModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2) return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TFileNameModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    // Only the two horizontal titles can be set, through the display or edit role; anything else
    // returns false and emits nothing.
    if (orientation != Qt::Horizontal || section < 0 || section > 1 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_titles[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

void TFileNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    const QString text = index.data().toString();
    const QString first = model->index(index.row(), 0).data().toString();
    const QString second = model->index(index.row(), 1).data().toString();
    QColor background = kEmptyRow;
    // The colour comes from both columns, so both cells of a row share it. Equal names, including
    // two empty ones, are light. A different new name beside a non-empty old one is pink. The dark
    // colour is left only for an empty old name beside a non-empty new one.
    if (first == second)
        background = kSameName;
    else if (!first.isEmpty())
        background = kNewName;
    const auto* names = qobject_cast<const TFileNameModel*>(model);
    const bool refused = names != nullptr && names->unsafe(index.row());

    painter->save();
    const QRect cell = option.rect;
    painter->fillRect(cell, background);
    // Selection darkens the row colour with a translucent layer instead of replacing it, so the
    // name status stays visible.
    if (option.state & QStyle::State_Selected) painter->fillRect(cell, QColor(0, 0, 0, 40));
    painter->setFont(option.font);
    painter->setPen(refused && index.column() == 1 ? kRefusedText : QColor(Qt::black));
    const QRect textRect = cell.adjusted(2, 4, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // The edge line marks text wider than the cell less 10 pixels; for example, a 300-pixel name
    // in a 250-pixel cell passes because 300 > 240.
    if (option.fontMetrics.horizontalAdvance(text) > cell.width() - 10) {
        painter->setPen(kEmptyRow);
        painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    painter->restore();
}

} // namespace quorvex::ui
