#pragma once

#include "occurrences/OccurrenceSearch.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace quorvex::ui {

// The rows of the occurrence grid: path, "line,column" and the context of each find, with the
// find's place in the context and the length of the search text the rows were found with.
class TOccurrenceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear(int needleLength);
    void append(const QList<occurrences::OccurrenceRow>& rows);
    const QList<occurrences::OccurrenceRow>& rows() const { return m_rows; }
    const occurrences::OccurrenceRow& row(int r) const { return m_rows.at(r); }
    int needleLength() const { return m_needleLength; }

private:
    QList<occurrences::OccurrenceRow> m_rows;
    int m_needleLength = 0;
};

// Draws a row: dark grey cells, white text, the find in bold yellow, line breaks as their
// control-picture glyphs (cyan outside the find), TAB as a blank; in multi-line mode each text
// line of a context on its own screen line.
class TOccurrenceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kDefaultRowHeight = 30;

    void setMultiLine(bool on) { m_multiLine = on; }
    bool multiLine() const { return m_multiLine; }
    // The height of one screen line of a context.
    static int lineHeight();
    // The row height a context needs in multi-line mode.
    static int multiLineRowHeight(const QString& context);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_multiLine = false;
};

// The glyph drawn for the line break starting at `i` of `text`, and how many characters it takes
// (0 when there is no line break there).
QString lineBreakGlyph(QStringView text, qsizetype i, int* taken);

} // namespace quorvex::ui
