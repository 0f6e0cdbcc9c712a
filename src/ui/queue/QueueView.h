#pragma once

#include "ui/window/MemoEdit.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <memory>
#include <vector>

namespace quorvex::ui {

class TQueueRows;

// A row editor of the queue: the look and typing rules of the main editors, without their
// placeholder (an empty row is simply empty).
class TQueueEdit : public TMemoEdit {
    Q_OBJECT
public:
    explicit TQueueEdit(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The scroll box `fronta_box`: one line per queue row, the find editor left, an arrow, the
// replace editor right. Only the rows on screen have editors; they are reused as the box
// scrolls, and each is named after the row it shows ("fronta_z_N", "fronta_do_N"). What the
// user types goes straight into the rows.
class TQueueView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowPitch = 54;
    static constexpr int kEditorHeight = 50;
    static inline const QColor kEmptyRow{0x42, 0x42, 0x42};
    static inline const QColor kFilledRow{0x39, 0x39, 0x39};

    explicit TQueueView(TQueueRows& rows, QWidget* parent = nullptr);
    ~TQueueView() override;

    // The editors of row n while it is on screen, else nullptr.
    TQueueEdit* findEditor(int n) const;
    TQueueEdit* replaceEditor(int n) const;
    // Scrolls so that row n is on screen.
    void scrollToRow(int n);
    void scrollToTop();
    // Half the box's width, rounded: the unit the row geometry counts in.
    int halfWidth() const;
    // The accessible names follow the active language.
    void languageSwitched();
    // Places the rows for the box's current size (also while the window is still hidden, when
    // no resize event comes).
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Pair {
        TQueueEdit* find = nullptr;
        TQueueEdit* replace = nullptr;
        int row = -1;
    };

    Pair& freePair();
    void bind(Pair& pair, int row);
    void unbind(Pair& pair);
    void load(Pair& pair);
    void name(Pair& pair);
    void colour(Pair& pair);
    void placeRows();
    void updateScrollRange();
    int visibleHeight() const { return contentsRect().height(); }
    Pair* pairOf(int row) const;
    void onRowsReset();
    void onRowChanged(int row);

    TQueueRows& m_rows;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    bool m_loading = false;    // an editor is being filled from its row
    bool m_committing = false; // an editor's text is going into its row
};

} // namespace quorvex::ui
