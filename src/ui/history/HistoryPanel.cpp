/*
 * Runs the History tab. One model feeds a visible grid of decoded texts and a hidden grid of the
 * stored fields, and two read-only views show the selected entry in colour. Each time the tab is
 * shown, showHistory reads the config file again, decodes every pair entry and chooses the row to
 * select. showEntry decodes the chosen entry in full and keeps it in m_shownFind and
 * m_shownReplace, along with m_shownRow. useSelected copies those kept texts into the main
 * editors, deleteSelected removes an entry from the file and reloads, and search walks the text
 * cells forward from the current one.
 */
#include "ui/history/HistoryPanel.h"

#include "core/Printable.h"
#include "engine/MarkerColours.h"
#include "settings/ConfigFile.h"
#include "settings/HistoryEntries.h"
#include "ui/history/HistoryModel.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/language/LanguageSwitch.h"
#include "ui/log/LogView.h"
#include "ui/widgets/ControlNames.h"
#include "ui/widgets/Palette.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>

#include <utility>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

constexpr int kRowHeight = 18;
const char* const kDeleteHint = "Odstraní vybranou položku z historie";
const char* const kSearchHint = "Vyhledat zadaný text v historii nahrazení";

QString errorLine() { return u8("Chyba při mazání položky historie"); }

void fillView(QTextEdit* view, const StyledText& text) {
    view->clear();
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    qsizetype at = 0;
    // Each run takes the next run.length characters with its own colour and weight; characters
    // past the sum of the run lengths are not inserted.
    for (const StyleRun& run : text.runs) {
        QTextCharFormat format = TMemoEdit::normalFormat();
        if (run.colour) format.setForeground(QColor(run.colour->r, run.colour->g, run.colour->b));
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        cursor.insertText(text.text.mid(at, run.length), format);
        at += run.length;
    }
    cursor.endEditBlock();
}

QTextEdit* richView(QWidget* parent, const char* name) {
    auto* view = named(new QTextEdit(parent), name);
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    QPalette p = view->palette();
    p.setColor(QPalette::Base, kEditorBackground);
    p.setColor(QPalette::Text, kEditorText);
    p.setColor(QPalette::Disabled, QPalette::Base, kEditorBackground);
    view->setPalette(p);
    view->setFont(monospaceFont(TMemoEdit::kBaseFontPixels));
    return view;
}

} // namespace

// The panel is a child of the tab's group, so it is destroyed along with that group.
THistoryPanel::THistoryPanel(TForm1& window) : QObject(window.tabGroup(TForm1::HistoryTab)), m_window(window) {
    build(window.tabGroup(TForm1::HistoryTab));
    // The history is read again from the file on every switch to this tab.
    connect(&window, &TForm1::tabSelected, this, [this](int tab) {
        if (tab == TForm1::HistoryTab) showHistory();
    });
}

THistoryPanel::~THistoryPanel() = default;

void THistoryPanel::build(QWidget* group) {
    m_model = new THistoryModel(this);

    m_grid = named(new QTableView(group), "historie_sg");
    m_grid->setModel(m_model);
    // Both grids share one model; each one hides the two columns the other shows.
    m_grid->setColumnHidden(THistoryModel::FindField, true);
    m_grid->setColumnHidden(THistoryModel::ReplaceField, true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-item scrolling makes the scroll bar value a row index, which topRow and setTopRow rely
    // on.
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    // Filtered for Ctrl+F, which moves focus to the search box.
    m_grid->installEventFilter(this);

    // The Base64 fields of every row, as the hidden grid of the same rows.
    m_fieldGrid = named(new QTableView(group), "historie_sg2");
    m_fieldGrid->setModel(m_model);
    m_fieldGrid->setColumnHidden(THistoryModel::FindText, true);
    m_fieldGrid->setColumnHidden(THistoryModel::ReplaceText, true);
    m_fieldGrid->hide();

    m_findView = richView(group, "historie_memo1");
    m_replaceView = richView(group, "historie_memo2");

    m_use = named(new QPushButton(u8("&Použít"), group), "Button14");
    m_delete = named(new QPushButton(u8("vyjmi"), group), "Button22");
    m_delete->setToolTip(u8(kDeleteHint));
    m_searchText = named(new QLineEdit(group), "history_search_text");
    m_searchButton = named(new QToolButton(group), "history_search_btn");
    m_searchButton->setText(u8("⌕"));
    m_searchButton->setToolTip(u8(kSearchHint));
    // Filtered so its tooltip can be shown in the active language.
    m_searchButton->installEventFilter(this);

    setTitles();

    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Skips the row already shown, so a row that selectEntry or search has just shown
                // is not decoded twice.
                if (current.isValid() && current.row() != m_shownRow) showEntry(current.row());
            });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { useSelected(); });
    connect(m_use, &QPushButton::clicked, this, &THistoryPanel::useSelected);
    connect(m_delete, &QPushButton::clicked, this, &THistoryPanel::deleteSelected);
    connect(m_searchButton, &QToolButton::clicked, this, &THistoryPanel::search);
    connect(m_searchText, &QLineEdit::returnPressed, this, &THistoryPanel::search);
}

void THistoryPanel::setTitles() {
    const bool en = englishActive();
    m_model->setHeaderData(0, Qt::Horizontal, en ? QStringLiteral("What to change") : u8("Co změnit"));
    m_model->setHeaderData(1, Qt::Horizontal, en ? QStringLiteral("Change to") : u8("Na co změnit"));
}

int THistoryPanel::selectedRow() const {
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    // With single selection there is at most one selected row; -1 means none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

int THistoryPanel::topRow() const { return m_grid->verticalScrollBar()->value(); }

void THistoryPanel::setTopRow(int top) { m_grid->verticalScrollBar()->setValue(top); }

void THistoryPanel::showHistory() {
    zapis_log_locale(u8("načítám předchozí použité texty..."), QStringLiteral("loading previously used texts..."), true);

    // A place saved by deleteSelected is used once; exchange clears it, so the next show starts
    // fresh.
    const std::optional<Place> afterDelete = std::exchange(m_placeAfterDelete, std::nullopt);
    const Place userPlace{selectedRow(), topRow()};
    QList<settings::PairEntry> before;
    // The entries shown before the reload, used below to tell whether the file has changed since.
    for (const THistoryModel::Row& row : m_model->rows()) before.append(row.entry);

    setTitles();
    QList<THistoryModel::Row> rows;
    const settings::ConfigText file = settings::readConfigText(settings::configPath());
    // A file that cannot be read gives no rows, and the grid becomes empty.
    if (file.state == settings::ConfigText::State::Read) {
        const QList<settings::PairEntry> entries = settings::pairEntries(file.lines);
        rows.reserve(entries.size());
        for (const settings::PairEntry& entry : entries) {
            THistoryModel::Row row;
            row.entry = entry;
            const auto find = settings::decodePairField(entry.findField);
            const auto replace = settings::decodePairField(entry.replaceField);
            row.readable = find && replace;
            if (find) row.findText = find->text;
            if (replace) row.replaceText = settings::trimBlanks(replace->text);
            if (!row.readable) {
                // Entries are numbered from 1 in file order, so the third entry logs 3. An
                // unreadable row is still kept, holding whichever side did decode.
                const int number = int(rows.size()) + 1;
                zapis_log_locale(u8("historie: záznam %1 nelze přečíst").arg(number),
                                 QStringLiteral("history: entry %1 cannot be read").arg(number), true);
            }
            rows.append(std::move(row));
        }
    }
    // The place the user left is kept only while it still means the same entries (or right
    // after a deletion); a run that added a pair shows the newest one.
    QList<settings::PairEntry> after;
    for (const THistoryModel::Row& row : rows) after.append(row.entry);
    Place place{-1, 0};
    // Example: the user left row 5 selected with row 3 at the top. A reload with the same entries
    // brings that place back. If a run added a pair, place stays at -1, and the last row is
    // selected and scrolled to.
    if (afterDelete) place = *afterDelete;
    else if (after == before) place = userPlace;

    m_model->setRows(std::move(rows));
    clearViews();
    const int count = m_model->rowCount();
    if (count == 0) return;
    // Lays out the new rows now, so the scroll position set next applies to them.
    m_grid->doItemsLayout();
    if (place.row >= 0) {
        // A row past the new end is clamped: after the last of 6 rows is deleted, row 5 becomes
        // row 4.
        selectEntry(std::min(place.row, count - 1));
        setTopRow(std::min(place.top, count - 1));
    } else {
        selectEntry(count - 1);
        m_grid->scrollToBottom();
    }
}

void THistoryPanel::selectEntry(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    const QModelIndex index = m_model->index(row, THistoryModel::FindText);
    // This fires currentRowChanged, whose handler already shows the row. The check below covers a
    // row that was already current, for instance after clearViews has reset m_shownRow to -1.
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (m_shownRow != row) showEntry(row);
}

void THistoryPanel::showEntry(int row) {
    const settings::PairEntry& entry = m_model->row(row).entry;
    // An entry that fails to decode shows as empty text.
    m_shownFind = settings::decodePairField(entry.findField).value_or(StyledText{});
    m_shownReplace = settings::decodePairField(entry.replaceField).value_or(StyledText{});
    fillView(m_findView, m_shownFind);
    fillView(m_replaceView, m_shownReplace);
    m_shownRow = row;
}

void THistoryPanel::clearViews() {
    m_findView->clear();
    m_replaceView->clear();
    m_shownFind = {};
    m_shownReplace = {};
    m_shownRow = -1;
}

void THistoryPanel::useSelected() {
    // Without an entry there is nothing to take; the editors keep what the user has in them.
    if (m_shownRow < 0) return;
    // The kept decoded texts go in with their styles, not as the plain text of the grid.
    m_window.memo1()->setStyledText(m_shownFind);
    m_window.memo2()->setStyledText(m_shownReplace);
    m_window.showTab(TForm1::TextTab);
    m_window.showSpecialKind(engine::readSpecialDefinition(m_window.memo1()->styledText()).kind);
    m_window.layoutWindow();
}

void THistoryPanel::deleteSelected() {
    const int row = selectedRow();
    if (row < 0) return;
    // The place is saved before the reload, so the grid returns to the same row and scroll
    // position afterwards.
    const Place place{row, topRow()};
    switch (settings::deletePairEntry(settings::configPath(), row, m_model->row(row).entry.value)) {
    case settings::DeleteResult::Deleted:
        zapis_log_locale(u8("Smazán záznam z historie"), QStringLiteral("History entry deleted"), true);
        m_placeAfterDelete = place;
        showHistory();
        break;
    case settings::DeleteResult::EntryChanged:
        // The file no longer holds what the grid shows: nothing was dropped, and the grid shows
        // the file as it is now.
        zapis_log(errorLine(), true);
        m_placeAfterDelete = place;
        showHistory();
        break;
    case settings::DeleteResult::Failed:
        // On failure the grid is left as it is, without a reload.
        zapis_log(errorLine(), true);
        break;
    }
}

void THistoryPanel::search() {
    const QString wanted = m_searchText->text();
    if (wanted.isEmpty()) return;
    const int rows = m_model->rowCount();
    const QModelIndex current = m_grid->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // The search starts one cell after the current one. With the current cell at row 2, column 1,
    // column becomes 2, which skips the inner loop, so the search goes on at row 3, column 0.
    int column = current.isValid() ? current.column() + 1 : 0;
    // From the cell after the current one to the last row; no wrap-around to the top.
    for (; row < rows; ++row, column = 0) {
        // Only the two text columns are searched, ignoring case; the stored fields are not
        // searched.
        for (; column <= THistoryModel::ReplaceText; ++column) {
            const QModelIndex cell = m_model->index(row, column);
            if (!cell.data().toString().contains(wanted, Qt::CaseInsensitive)) continue;
            m_grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // The match is scrolled to the bottom of the grid's view.
            m_grid->scrollTo(cell, QAbstractItemView::PositionAtBottom);
            if (m_shownRow != row) showEntry(row);
            return;
        }
    }
    zapis_log_locale(u8("hledaný text nebyl nalezen v historii"), QStringLiteral("Searched text was not found in the history"),
                     true);
}

bool THistoryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+F is consumed here, so the grid never receives it.
        if (key->key() == Qt::Key_F && (key->modifiers() & Qt::ControlModifier)) {
            m_searchText->setFocus(Qt::ShortcutFocusReason);
            m_searchText->selectAll();
            return true;
        }
    }
    // The icon button's hint in the active language (buttons of its kind keep their designed
    // texts through the language switch).
    if (watched == m_searchButton && event->type() == QEvent::ToolTip) {
        const QString czech = m_searchButton->toolTip();
        // The Czech tooltip is the lookup key; a hint missing from the table is shown in Czech.
        const QString shown = englishActive() ? lookUp(lang::hintTable(), czech).value_or(czech) : czech;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shown, m_searchButton);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvex::ui
