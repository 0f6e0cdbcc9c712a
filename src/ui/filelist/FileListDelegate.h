#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

namespace quorvex::ui {

// Draws the working list's entries: marked entries on amber with black text, and with the
// encoding display on an encoding name in a colour of its own before the path.
class TFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Room after the widest encoding name before the path begins.
    static constexpr int kColumnPadding = 8;
    static inline const QColor kMarkedBackground{250, 206, 60};

    explicit TFileListDelegate(QObject* parent = nullptr);

    void setLineHeight(int pixels) { m_lineHeight = pixels; }
    int lineHeight() const { return m_lineHeight; }
    // Whether entries with a TAB are drawn in two columns (the display is on and the list holds
    // real entries).
    void setTwoColumns(std::function<bool()> twoColumns) { m_twoColumns = std::move(twoColumns); }
    // Whether the list holds only its placeholder (which gets no focus rectangle).
    void setPlaceholderOnly(std::function<bool()> placeholderOnly) { m_placeholderOnly = std::move(placeholderOnly); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The encoding name's colour: blue and green 0x78, red from the name's second character and
    // its length.
    static QColor encodingNameColour(const QString& name);
    // The name as shown: "(nebo " reads "(or " outside Czech.
    static QString shownEncodingName(const QString& name, bool english);
    // The path's left edge in the two-column form: the widest encoding name in `font` and the
    // language, plus padding, so that no name is cut.
    static int pathColumn(const QFont& font, bool english);

private:
    int m_lineHeight = 16;
    std::function<bool()> m_twoColumns;
    std::function<bool()> m_placeholderOnly;
};

} // namespace quorvex::ui
