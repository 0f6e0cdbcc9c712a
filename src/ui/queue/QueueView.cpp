/*
 * Shows the queue rows in a scroll area that gives editors only to the rows inside the viewport.
 * placeRows binds a pool of find/replace editor pairs to the visible row numbers and unbinds pairs
 * whose rows scroll out. Typing flows from an editor into TQueueRows through its textChanged
 * handler, and the TQueueRows signals flow back to reset, extend or reload the view. Two flags
 * break this loop: m_loading stops an editor that is being filled from its row from writing back,
 * and m_committing stops the rowChanged that a commit causes from reloading the editor being typed
 * in. The scroll range is the row count times kRowPitch, so scroll values are pixels, not rows.
 */
#include "ui/queue/QueueView.h"

#include "ui/language/ActiveLanguage.h"
#include "ui/queue/QueueRows.h"
#include "ui/widgets/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

// Arrow size in pixels, drawn from x halfWidth() - 17 and kArrowTop pixels below the top of each
// row's find editor.
constexpr int kArrowWidth = 11;
constexpr int kArrowHeight = 18;
constexpr int kArrowTop = 16;

// Changes the palette only when the colour differs, and sets the disabled Base as well so that a
// disabled editor keeps the row colour.
void setBase(QWidget* editor, const QColor& colour) {
    QPalette p = editor->palette();
    if (p.color(QPalette::Base) == colour) return;
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Disabled, QPalette::Base, colour);
    editor->setPalette(p);
}

} // namespace

// With wrapping off, long lines scroll sideways inside the 50-pixel editor instead of adding
// lines.
TQueueEdit::TQueueEdit(QWidget* parent) : TMemoEdit(LocalText{}, ClearPlaceholderOn::Click, parent) {
    setLineWrapMode(QTextEdit::NoWrap);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

// The main find editor empties itself on a click while it shows its placeholder; a queue row has
// none, and a row whose first line is empty must keep the rest.
void TQueueEdit::mousePressEvent(QMouseEvent* event) { QTextEdit::mousePressEvent(event); }

// A single step of kRowPitch / 3 scrolls 18 pixels per arrow click. On rowsAppended only the range
// and placement change, because existing rows keep their editors and contents.
TQueueView::TQueueView(TQueueRows& rows, QWidget* parent) : QAbstractScrollArea(parent), m_rows(rows) {
    setObjectName(QStringLiteral("fronta_box"));
    setFont(monospaceFont(13));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(kRowPitch / 3);
    viewport()->setBackgroundRole(QPalette::Window);
    connect(&m_rows, &TQueueRows::rowsReset, this, &TQueueView::onRowsReset);
    connect(&m_rows, &TQueueRows::rowsAppended, this, [this] {
        updateScrollRange();
        placeRows();
    });
    connect(&m_rows, &TQueueRows::rowChanged, this, &TQueueView::onRowChanged);
    updateScrollRange();
}

TQueueView::~TQueueView() {
    // The editors go with the viewport; nothing may write into the rows while they do.
    m_loading = true;
}

// For a box 601 pixels wide, 300.5 rounds to 301.
int TQueueView::halfWidth() const { return static_cast<int>(std::lround(width() / 2.0)); }

// Searches the pool linearly; a pool entry is made only when no unbound pair is left. Unbound
// pairs have row -1.
TQueueView::Pair* TQueueView::pairOf(int row) const {
    for (const auto& pair : m_pairs)
        if (pair->row == row) return pair.get();
    return nullptr;
}

TQueueEdit* TQueueView::findEditor(int n) const {
    // Negative n is filtered out here, because pairOf(-1) would return any unbound pair.
    const Pair* pair = n >= 0 ? pairOf(n) : nullptr;
    return pair ? pair->find : nullptr;
}

TQueueEdit* TQueueView::replaceEditor(int n) const {
    const Pair* pair = n >= 0 ? pairOf(n) : nullptr;
    return pair ? pair->replace : nullptr;
}

// Reuses the first unbound pair. Otherwise it makes a new pair whose editors are children of the
// viewport; the Pair structs themselves are owned by m_pairs.
TQueueView::Pair& TQueueView::freePair() {
    for (const auto& pair : m_pairs)
        if (pair->row < 0) return *pair;
    auto pair = std::make_unique<Pair>();
    Pair* p = pair.get();
    p->find = new TQueueEdit(viewport());
    p->replace = new TQueueEdit(viewport());
    for (TQueueEdit* editor : {p->find, p->replace}) {
        editor->setFont(font());
        editor->hide();
    }
    // The lambdas capture the Pair pointer, which stays valid because pairs sit in unique_ptrs
    // that are never erased. m_committing is held around the write so that the rowChanged emitted
    // by setFind does not reload this editor and wipe its cursor and undo history.
    connect(p->find, &QTextEdit::textChanged, this, [this, p] {
        if (m_loading || p->row < 0) return;
        m_committing = true;
        m_rows.setFind(p->row, p->find->styledText());
        m_committing = false;
        // Only the find text decides the row colour, so the replace handler below does not
        // recolour.
        colour(*p);
    });
    connect(p->replace, &QTextEdit::textChanged, this, [this, p] {
        if (m_loading || p->row < 0) return;
        m_committing = true;
        m_rows.setReplace(p->row, p->replace->styledText());
        m_committing = false;
    });
    m_pairs.push_back(std::move(pair));
    return *p;
}

void TQueueView::load(Pair& pair) {
    const settings::QueueRow& row = m_rows.at(pair.row);
    // m_loading keeps the textChanged handlers from writing the loaded text straight back into the
    // row.
    m_loading = true;
    pair.find->setStyledText(row.find);
    pair.replace->setStyledText(row.replace);
    // The undo steps of the row shown before are not this row's.
    pair.find->document()->clearUndoRedoStacks();
    pair.replace->document()->clearUndoRedoStacks();
    m_loading = false;
    colour(pair);
}

void TQueueView::name(Pair& pair) {
    const QString n = QString::number(pair.row);
    pair.find->setObjectName(QStringLiteral("fronta_z_") + n);
    pair.replace->setObjectName(QStringLiteral("fronta_do_") + n);
    // Screen readers count rows from 1.
    const QString shown = QString::number(pair.row + 1);
    const bool english = englishActive();
    pair.find->setAccessibleName(english ? QStringLiteral("Queue, row %1: what to change").arg(shown)
                                         : QString::fromUtf8("Fronta, řádek %1: co změnit").arg(shown));
    pair.find->setAccessibleDescription(english ? QStringLiteral("The text this row of the queue searches for")
                                                : QString::fromUtf8("Text, který tento řádek fronty vyhledá"));
    pair.replace->setAccessibleName(english ? QStringLiteral("Queue, row %1: change to").arg(shown)
                                            : QString::fromUtf8("Fronta, řádek %1: na co změnit").arg(shown));
    pair.replace->setAccessibleDescription(english ? QStringLiteral("The text that replaces what this row finds")
                                                   : QString::fromUtf8("Text, kterým tento řádek nahradí nalezené"));
}

void TQueueView::colour(Pair& pair) {
    // A row whose find text is empty takes kEmptyRow even when its replace text is filled.
    const QColor& c = m_rows.at(pair.row).find.text.isEmpty() ? kEmptyRow : kFilledRow;
    setBase(pair.find, c);
    setBase(pair.replace, c);
}

void TQueueView::bind(Pair& pair, int row) {
    // The row is set first because name and load both read pair.row. The editors are shown last,
    // after the new text is in.
    pair.row = row;
    name(pair);
    load(pair);
    pair.find->show();
    pair.replace->show();
}

void TQueueView::unbind(Pair& pair) {
    // An editor that scrolls away with the cursor in it must not go on taking keys for the row
    // it shows next.
    if (pair.find->hasFocus() || pair.replace->hasFocus()) viewport()->setFocus();
    // Row -1 marks the pair as free for freePair. Clearing the names keeps a hidden editor from
    // carrying the name of a row it no longer shows.
    pair.row = -1;
    pair.find->hide();
    pair.replace->hide();
    pair.find->setObjectName(QString());
    pair.replace->setObjectName(QString());
}

void TQueueView::updateScrollRange() {
    // For example, 5 rows give 270 pixels of content. With a 200-pixel viewport the bar runs from
    // 0 to 70; with a taller viewport it stays at 0.
    const int content = m_rows.count() * kRowPitch;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, visibleHeight()));
    bar->setRange(0, std::max(0, content - visibleHeight()));
}

void TQueueView::placeRows() {
    const int top = verticalScrollBar()->value();
    const int height = visibleHeight();
    int first = 0;
    int last = -1;
    if (m_rows.count() > 0 && height > 0) {
        // Rows that are partly visible count as well. At scroll 60 with height 200, first = 60/54
        // = 1 and last = min(count - 1, 259/54 = 4).
        first = top / kRowPitch;
        last = std::min(m_rows.count() - 1, (top + height - 1) / kRowPitch);
    }
    for (const auto& pair : m_pairs)
        if (pair->row >= 0 && (pair->row < first || pair->row > last)) unbind(*pair);
    const int w = halfWidth();
    for (int row = first; row <= last; ++row) {
        Pair* pair = pairOf(row);
        if (pair == nullptr) {
            pair = &freePair();
            bind(*pair, row);
        }
        // Row 1 at scroll value 60 starts at y = 54 - 60 = -6.
        const int y = row * kRowPitch - top;
        // With w = 301 the find editor covers x 0 to 283 and the replace editor starts at 294 with
        // the same width. The arrow is painted from x 284, in the space between them.
        pair->find->setGeometry(0, y, std::max(0, w - 17), kEditorHeight);
        pair->replace->setGeometry(w - 7, y, std::max(0, w - 17), kEditorHeight);
    }
    viewport()->update();
}

void TQueueView::onRowsReset() {
    for (const auto& pair : m_pairs)
        if (pair->row >= 0) unbind(*pair);
    updateScrollRange();
    placeRows();
}

void TQueueView::onRowChanged(int row) {
    // A change that this view committed is already in the editor, and reloading it would clear its
    // undo history.
    if (m_committing) return;
    if (Pair* pair = pairOf(row)) load(*pair);
}

// Scrolls only when row n lies above or below the viewport, and brings it to the nearer edge. For
// example, row 10 (pixels 540 to 594) in a 200-pixel view at scroll 0 sets the value to 394.
// placeRows also runs when the value does not change.
void TQueueView::scrollToRow(int n) {
    if (n < 0 || n >= m_rows.count()) return;
    QScrollBar* bar = verticalScrollBar();
    const int top = n * kRowPitch;
    const int bottom = top + kRowPitch;
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + visibleHeight())
        bar->setValue(bottom - visibleHeight());
    placeRows();
}

void TQueueView::scrollToTop() {
    verticalScrollBar()->setValue(0);
    placeRows();
}

void TQueueView::languageSwitched() {
    // Unbound pairs are skipped because they carry no row to name.
    for (const auto& pair : m_pairs)
        if (pair->row >= 0) name(*pair);
}

void TQueueView::relayout() {
    updateScrollRange();
    placeRows();
}

void TQueueView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The deltas are ignored: placeRows works out the placement again from the bar's value.
void TQueueView::scrollContentsBy(int, int) { placeRows(); }

void TQueueView::paintEvent(QPaintEvent*) {
    // The arrow between the two editors of every row on screen.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kEditorText);
    // The arrow starts where the find editor ends.
    const int left = halfWidth() - 17;
    for (const auto& pair : m_pairs) {
        if (pair->row < 0) continue;
        // Each arrow follows the current y of its find editor, so it moves with the scrolled
        // editors.
        const int top = pair->find->y() + kArrowTop;
        QPainterPath arrow;
        // The shaft runs from left+1 to left+5, 4 pixels high around mid = top + 9. The head runs
        // from left+5 to the tip at left+11 and spans top+3 to top+15.
        const qreal mid = top + kArrowHeight / 2.0;
        arrow.moveTo(left + 1, mid - 2);
        arrow.lineTo(left + 5, mid - 2);
        arrow.lineTo(left + 5, top + 3);
        arrow.lineTo(left + kArrowWidth, mid);
        arrow.lineTo(left + 5, top + kArrowHeight - 3);
        arrow.lineTo(left + 5, mid + 2);
        arrow.lineTo(left + 1, mid + 2);
        arrow.closeSubpath();
        painter.drawPath(arrow);
    }
}

} // namespace quorvex::ui
