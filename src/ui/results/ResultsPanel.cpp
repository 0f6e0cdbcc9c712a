/*
 * Builds and runs the Results tab. It has a QTableWidget whose row 0 is a fixed empty row and
 * whose later rows hold one result each, plus a side panel with four filter radio buttons and
 * their counters, action buttons and a summary label. A run goes through runStarted, then setRow
 * for each file, then runEnded, with setRunning locking the filters and restore buttons around it.
 * The first filter other than All stores the full rows in m_snapshot, and every later filter
 * rebuilds the table from that snapshot. Event filters on the panel and the table drive the
 * geometry, and the path column takes whatever width the other columns leave.
 */
#include "ui/results/ResultsPanel.h"

#include "ui/widgets/ControlNames.h"
#include "engine/Backup.h"
#include "platform/DataFolder.h"
#include "platform/UserFolders.h"
#include "core/CsvField.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/ExternalViewers.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/results/ResultsDelegate.h"
#include "ui/window/WindowRestoreHost.h"
#include "ui/changes/ChangesView.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace quorvex::ui {

using controls::named;

namespace {

// The radio buttons and their counters, in filter order.
struct FilterShape {
    const char* radio;
    const char* caption;
    const char* counter;
    // The x of the counter label for each language. The radio button's width is derived from it in
    // placeCounters.
    int counterLeftCzech;
    int counterLeftEnglish;
};
// Index i is the filter number given to applyFilter and cast to engine::ResultsFilter, with 0
// meaning All.
constexpr FilterShape kFilterShapes[4] = {
    {"vse", "vše", "vse_count", 57, 54},
    {"jenOK", "změněné", "jenOK_count", 86, 86},
    {"jenz", "nezměněné", "jenz_count", 95, 100},
    {"jench", "chybné", "jench_count", 76, 76},
};

// Start widths for the path, status, encoding in, encoding out and counts columns, in the same
// order setRow fills them. fitColumns overwrites the path width.
constexpr int kStartColumnWidths[TResultsPanel::kColumnCount] = {60, 50, 30, 30, 96};
constexpr int kRowHeight = 18;
constexpr int kHeaderHeight = 8; // a grip to drag the column borders by
// fitColumns never makes the path column narrower than this.
constexpr int kMinPathColumn = 10;
constexpr int kFilterRowTop = 17;
constexpr int kFilterRowStep = 19;
constexpr int kRadioLeft = 8;
// The buttons start 6 pixels below the filter box.
constexpr int kFilterBoxHeight = 98;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 4;

// The upload button and the work-with button share this hint.
const char* const kShownFilesHint = "přesune zobr. soubory do seznamu souborů, se kterými dále pracovat";

QPushButton* sideButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* button = named(new QPushButton(QString::fromUtf8(caption), parent), name);
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

QTableWidgetItem* cellItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Without ItemIsEditable the result cells stay read-only.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The narrow status and encoding columns cut their texts; the hint shows them whole.
    item->setToolTip(text);
    return item;
}

} // namespace

// Resizes of the panel and the table reach eventFilter. The restore button is checked again each
// time the tab is selected, since the backup file may have appeared or gone in the meantime.
TResultsPanel::TResultsPanel(TForm1& window) : QObject(&window), m_window(window) {
    m_panel = window.tabPanel(TForm1::ResultsTab);
    buildTable(m_panel);
    buildSidePanel(m_panel);
    buildRowMenu();
    m_panel->installEventFilter(this);
    m_table->installEventFilter(this);
    connect(&window, &TForm1::tabSelected, this, [this](int tab) {
        if (tab == TForm1::ResultsTab) updateRestoreButton();
    });
    updateRestoreButton();
    placeSidePanel();
}

TResultsPanel::~TResultsPanel() = default;

void TResultsPanel::buildTable(QWidget* panel) {
    // Starts with one row, the fixed row 0, which resetFixedRow fills with empty items.
    m_table = named(new QTableWidget(1, kColumnCount, panel), "sg_vysledky");
    // The header carries no captions (the fixed row below it never does either); it is there
    // so that the narrow status and encoding columns can be dragged wider.
    QHeaderView* header = m_table->horizontalHeader();
    for (int c = 0; c < kColumnCount; ++c) m_table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(12);
    header->setFixedHeight(kHeaderHeight);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->setItemDelegate(new TResultsDelegate(m_table));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->move(0, 0);
    for (int c = 0; c < kColumnCount; ++c) m_table->setColumnWidth(c, kStartColumnWidths[c]);
    resetFixedRow();
    // A column the user widens takes its room from the path column, as far as that allows.
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // Column 0 is skipped because fitColumns resizes it itself. m_fitting also blocks the
        // calls raised by the width changes that fitColumns makes.
        if (column != 0 && !m_fitting) fitColumns();
    });

    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // A double-click on row 0 or on an empty path cell opens nothing.
        const QTableWidgetItem* item = row >= 1 ? m_table->item(row, 0) : nullptr;
        if (item && !item->text().isEmpty()) OpenInEditor(item->text());
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right-click on a result row selects that row first, so the menu acts on it. On row 0,
        // or below the last row where rowAt gives -1, the selection stays as it was.
        const int row = m_table->rowAt(pos.y());
        if (row >= 1) m_table->selectRow(row);
        openRowMenu(m_table->viewport()->mapToGlobal(pos));
    });
}

void TResultsPanel::buildSidePanel(QWidget* panel) {
    m_side = named(new QWidget(panel), "Panel5");
    m_filterBox = named(new QGroupBox(QStringLiteral(" zobraz "), m_side), "zobraz_box");
    for (int i = 0; i < 4; ++i) {
        const FilterShape& shape = kFilterShapes[i];
        auto* radio = named(new QRadioButton(QString::fromUtf8(shape.caption), m_filterBox), shape.radio);
        auto* counter = named(new QLabel(engine::counterText(0), m_filterBox), shape.counter);
        // The event filter on the counter lets a left click on it act as a click on its filter.
        counter->installEventFilter(this);
        counter->setCursor(Qt::PointingHandCursor);
        m_filters[i] = radio;
        m_counters[i] = counter;
        connect(radio, &QRadioButton::clicked, this, [this, i] { applyFilter(i); });
    }
    m_filters[0]->setChecked(true);
    // Starts on All with the Czech counter positions. languageSwitched and runEnded move them for
    // English.
    placeCounters(false);

    m_upload = sideButton(m_side, "btn_upload_selected", "upload zobrazených", kShownFilesHint);
    m_upload->hide(); // shown once the upload window exists (setUploadAvailable)
    m_workWithShown = sideButton(m_side, "btn_work_with_shown", "pracovat se zobrazenými", kShownFilesHint);
    m_restore = sideButton(m_side, "Button19", "obnovit ze zálohy",
                           "vrátí poslední zálohovanou akci (neplatí pro soubory BAK)");
    m_restoreEarlier = sideButton(m_side, "btn_restore_earlier", "obnovit starší zálohu…",
                                  "vybere a obnoví jednu ze starších záloh");
    m_export = sideButton(m_side, "btn_export_csv", "export do CSV", "Exportuje tabulku s výsledky do souboru CSV");
    connect(m_upload, &QPushButton::clicked, this, &TResultsPanel::uploadShown);
    connect(m_workWithShown, &QPushButton::clicked, this,
            [this] { Q_EMIT workWithShown(engine::shownPaths(shownRows())); });
    connect(m_restore, &QPushButton::clicked, this, &TResultsPanel::restoreFromBackup);
    connect(m_restoreEarlier, &QPushButton::clicked, this, &TResultsPanel::restoreEarlierBackup);
    connect(m_export, &QPushButton::clicked, this, &TResultsPanel::exportCsv);

    m_summary = named(new QLabel(m_side), "souhrn");
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TResultsPanel::buildRowMenu() {
    m_menu = named(new QMenu(&m_window), "PopupMenu4");
    externalViewers().attachResultsMenu(m_menu);
    m_uploadFile = m_menu->addAction(QStringLiteral("Upload souboru"));
    m_uploadFile->setObjectName(QStringLiteral("pop_upload_file"));
    m_uploadFile->setVisible(false); // like the upload button
    m_exportEntry = m_menu->addAction(QStringLiteral("Export"));
    m_exportEntry->setObjectName(QStringLiteral("pop_export"));
    connect(m_uploadFile, &QAction::triggered, this, [this] {
        // The menu is also opened from other tabs, so each action here first checks that the
        // Results tab is current.
        if (m_window.currentTab() != TForm1::ResultsTab) return;
        const QString path = selectedPath();
        if (!path.isEmpty()) Q_EMIT uploadFileRequested(path);
    });
    m_showChanges = m_menu->addAction(QStringLiteral("Zobrazit změny"));
    m_showChanges->setObjectName(QStringLiteral("pop_show_changes"));
    m_exportChanges = m_menu->addAction(QStringLiteral("Export změn"));
    m_exportChanges->setObjectName(QStringLiteral("pop_export_changes"));
    // Only the Results tab after an only-show run has changes to show.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // Visibility is decided each time the menu opens. "Zobrazit změny" is also greyed out when
        // no path is selected.
        const bool available = m_window.currentTab() == TForm1::ResultsTab && changesPreviewable(m_window);
        m_showChanges->setVisible(available);
        m_exportChanges->setVisible(available);
        m_showChanges->setEnabled(available && !selectedPath().isEmpty());
    });
    connect(m_showChanges, &QAction::triggered, this, [this] {
        if (m_window.currentTab() == TForm1::ResultsTab) showChanges(m_window, selectedPath());
    });
    connect(m_exportChanges, &QAction::triggered, this, [this] {
        if (m_window.currentTab() == TForm1::ResultsTab) exportChanges(m_window);
    });
    // The occurrence tab shares the menu and exports its own grid there.
    connect(m_exportEntry, &QAction::triggered, this, [this] {
        if (m_window.currentTab() == TForm1::ResultsTab) exportCsv();
    });
}

// ---- geometry ----

void TResultsPanel::placeSidePanel() {
    // The side panel takes the rightmost kSidePanelWidth pixels, inset 2 pixels on the left and 6
    // pixels narrower. On a panel narrower than that it starts at x 2.
    const int left = std::max(0, m_panel->width() - kSidePanelWidth) + 2;
    const int width = kSidePanelWidth - 6;
    m_side->setGeometry(left, 0, width, std::max(0, m_panel->height() - 2));
    m_filterBox->setGeometry(0, 0, width, kFilterBoxHeight);
    int y = kFilterBoxHeight + 6;
    for (QPushButton* button : {m_upload, m_workWithShown, m_restore, m_restoreEarlier, m_export}) {
        // Hidden buttons take no slot, so the buttons below move up. Hiding the upload button
        // moves the rest up by 29 pixels.
        if (button->isHidden()) continue;
        button->setGeometry(0, y, width, kButtonHeight);
        y += kButtonHeight + kButtonGap;
    }
    // The summary fills the space left below the last visible button.
    m_summary->setGeometry(2, y + 4, width - 4, std::max(0, m_side->height() - y - 8));
}

void TResultsPanel::placeCounters(bool english) {
    for (int i = 0; i < 4; ++i) {
        const FilterShape& shape = kFilterShapes[i];
        // For row 2 in English: top = 17 + 2 * 19 = 55, the radio covers x 8 to 99, and the
        // counter starts at 100.
        const int left = english ? shape.counterLeftEnglish : shape.counterLeftCzech;
        const int top = kFilterRowTop + i * kFilterRowStep;
        // The radio button ends where its counter begins, so a click on the counter reaches it.
        m_filters[i]->setGeometry(kRadioLeft, top, left - kRadioLeft, kFilterRowStep - 1);
        m_counters[i]->setGeometry(left, top + 1, m_filterBox->width() - left - 4, kFilterRowStep - 3);
        m_counters[i]->raise();
    }
}

void TResultsPanel::fitColumns() {
    // m_fitting guards against the sectionResized and Resize events that the resizes below raise.
    if (m_fitting) return;
    m_fitting = true;
    // The table is first sized to the width the side panel leaves.
    m_table->resize(std::max(0, m_panel->width() - kSidePanelWidth), m_table->height());
    placeSidePanel();
    int others = 0;
    for (int c = 1; c < kColumnCount; ++c) others += m_table->columnWidth(c);
    // The client width is computed rather than read from the viewport, which a hidden tab does
    // not lay out.
    const int frame = 2 * m_table->frameWidth();
    const int header = m_table->horizontalHeader()->isHidden() ? 0 : m_table->horizontalHeader()->height();
    const int rowsHeight = m_table->rowCount() * m_table->verticalHeader()->defaultSectionSize();
    // The vertical scrollbar is counted when the row count times the default row height is more
    // than the height inside the frame and header.
    const bool scrolls = rowsHeight > m_table->height() - frame - header;
    const int client = m_table->width() - frame - (scrolls ? m_table->verticalScrollBar()->sizeHint().width() : 0);
    // With client 500 and the start widths of the other columns (206 in total), the path column
    // becomes 500 - 206 - 4 = 290, and never less than 10.
    m_table->setColumnWidth(0, std::max(kMinPathColumn, client - others - 4));
    m_fitting = false;
}

bool TResultsPanel::eventFilter(QObject* watched, QEvent* event) {
    // A panel resize moves only the side panel. A table resize refits the columns, which places
    // the side panel as well.
    if (event->type() == QEvent::Resize && (watched == m_panel || watched == m_table)) {
        if (watched == m_panel) placeSidePanel();
        else fitColumns();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        for (int i = 0; i < 4; ++i) {
            // A counter applies its filter only on a left button release while the filter box is
            // enabled, so not during a run or a restore. The event is then consumed.
            if (watched != m_counters[i] || mouse->button() != Qt::LeftButton || !m_filterBox->isEnabled()) continue;
            applyFilter(i);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- the run ----

void TResultsPanel::resetFixedRow() {
    // Items flagged only ItemIsEnabled cannot be selected, which keeps row 0 out of selections.
    for (int c = 0; c < kColumnCount; ++c) {
        auto* item = new QTableWidgetItem();
        item->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(0, c, item);
    }
}

void TResultsPanel::setCounters(const QString& all, const QString& changed, const QString& unchanged, const QString& faulty) {
    m_counters[0]->setText(all);
    m_counters[1]->setText(changed);
    m_counters[2]->setText(unchanged);
    m_counters[3]->setText(faulty);
}

void TResultsPanel::runStarted(int fileCount, bool replacementRun) {
    // The new row count is one per file plus the fixed row. A negative fileCount leaves only row
    // 0.
    m_table->clearContents();
    m_table->setRowCount(std::max(0, fileCount) + 1);
    resetFixedRow();
    // Dropping the snapshot keeps a later All from bringing back the previous run's rows.
    m_snapshot.reset();
    // Only a replacement run clears the summary and sets the counters to the unknown text; other
    // runs keep them until runEnded.
    if (replacementRun) {
        m_summary->clear();
        const QString unknown = engine::unknownCounterText();
        setCounters(unknown, unknown, unknown, unknown);
    }
}

void TResultsPanel::setCountsColumnWidth(int width) { m_table->setColumnWidth(4, width); }

void TResultsPanel::setRow(int row, const engine::ResultRow& values) {
    // Row 0 and rows past the end are ignored, so setRow never writes into the fixed row.
    if (row < 1 || row >= m_table->rowCount()) return;
    const QString cells[kColumnCount] = {values.path, values.status, values.encodingIn, values.encodingOut, values.counts};
    for (int c = 0; c < kColumnCount; ++c) m_table->setItem(row, c, cellItem(cells[c]));
}

void TResultsPanel::runEnded(const QString& summary, bool stopped, int filesLookedAt, int notFound, int failed) {
    m_summary->setText(summary);
    // After a stop, the table keeps row 0 plus the number of rows that engine::rowsKeptAfterStop
    // counts from the current rows.
    if (stopped) m_table->setRowCount(int(engine::rowsKeptAfterStop(shownRows())) + 1);
    m_filters[0]->setChecked(true);
    m_window.showTab(TForm1::ResultsTab);
    // The tab was switched to by the program, which does not announce it; the run may just have
    // written the backup the restore button waits for.
    updateRestoreButton();
    const engine::ResultCounters counts = engine::resultCounters(filesLookedAt, notFound, failed);
    setCounters(engine::counterText(counts.all), engine::counterText(counts.changed),
                engine::counterText(counts.unchanged), engine::counterText(counts.faulty));
    placeCounters(englishActive());
    // The columns are fitted last, because the new row count may have added or removed the
    // scrollbar.
    fitColumns();
}

// A restore during a run would put files back under the run's feet, and the Results would then
// claim changes that are gone: the restore waits, like the filters, until the run has ended.
void TResultsPanel::setRunning(bool running) {
    m_running = running;
    // The filter box, and with it the counter clicks checked in eventFilter, is locked for the
    // run.
    m_filterBox->setEnabled(!running);
    updateRestoreButton();
}

void TResultsPanel::languageSwitched() { placeCounters(englishActive()); }

// ---- rows ----

QList<engine::ResultRow> TResultsPanel::shownRows() const {
    // Missing items read as empty strings, so rows not yet filled during a run still give a
    // ResultRow.
    auto cell = [this](int row, int column) {
        const QTableWidgetItem* item = m_table->item(row, column);
        return item ? item->text() : QString();
    };
    QList<engine::ResultRow> rows;
    // Row 0 is left out, and the rows keep their table order.
    for (int r = 1; r < m_table->rowCount(); ++r)
        rows.append({cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3), cell(r, 4)});
    return rows;
}

void TResultsPanel::setRows(const QList<engine::ResultRow>& rows) {
    m_table->clearContents();
    m_table->setRowCount(int(rows.size()) + 1);
    resetFixedRow();
    for (int i = 0; i < rows.size(); ++i) setRow(i + 1, rows.at(i));
}

QString TResultsPanel::selectedPath() const {
    const int row = m_table->currentRow();
    // A path is returned only when the current row is also selected, so a current row whose
    // selection was cleared gives no path.
    if (row < 1 || !m_table->selectionModel()->isRowSelected(row, QModelIndex())) return {};
    const QTableWidgetItem* item = m_table->item(row, 0);
    return item ? item->text() : QString();
}

void TResultsPanel::applyFilter(int which) {
    // which is the index in kFilterShapes; any other value does nothing.
    if (which < 0 || which > 3) return;
    m_filters[which]->setChecked(true);
    const auto filter = static_cast<engine::ResultsFilter>(which);
    // All restores the snapshot if a filter made one, and otherwise leaves the table as it is. The
    // snapshot is taken only once, so each filter works on the full list and not on the result of
    // the previous filter.
    if (filter == engine::ResultsFilter::All) {
        if (m_snapshot) setRows(*m_snapshot);
        return;
    }
    if (!m_snapshot) m_snapshot = shownRows();
    setRows(engine::filteredRows(*m_snapshot, filter));
}

// ---- the tools ----

void TResultsPanel::openRowMenu(const QPoint& globalPos) {
    externalViewers().prepareResultsMenu(selectedPath(), 0);
    m_menu->popup(globalPos);
}

void TResultsPanel::setUploadAvailable(bool available) {
    // The side button and the menu entry follow the same availability, and the side panel is laid
    // out again so the other buttons close the gap or make room.
    m_upload->setVisible(available);
    m_uploadFile->setVisible(available);
    placeSidePanel();
}

void TResultsPanel::uploadShown() {
    // Paths come from the rows as currently filtered. An empty list only shows a message.
    const QStringList paths = engine::uploadPaths(shownRows());
    if (paths.isEmpty()) {
        showMsgLocale(QStringLiteral("Seznam výsledků je prázdný"), QStringLiteral("The results list is empty"));
        return;
    }
    Q_EMIT uploadShownRequested(paths);
}

void TResultsPanel::exportCsv() {
    const QString path = numberedExportPath(platform::exportFolder());
    // The export is logged before the write, and "ok" is logged only after a successful write.
    zapis_log_locale(engine::exportingLogText(path), true);
    QString error;
    // The CSV holds the rows currently shown, so a filter in force also limits the export.
    if (!engine::writeExportFile(path, engine::resultsCsv(shownRows()), &error)) {
        showMsgLocale(engine::exportFailedMessage(path, error));
        return;
    }
    zapis_log(QStringLiteral("ok"), false);
    showMsgLocale(engine::exportedMessage(path));
}

void TResultsPanel::updateRestoreButton() {
    // The quick restore also needs the backup file to exist; the earlier-backup chooser needs only
    // that no run and no restore is going on.
    m_restore->setEnabled(!m_running && !m_restoring && QFileInfo::exists(engine::backupFilePath()));
    m_restoreEarlier->setEnabled(!m_running && !m_restoring);
}

void TResultsPanel::restoreFromBackup() {
    if (m_running || m_restoring) return;
    // m_restoring and the disabled filter box hold until the restore call returns.
    // restoringChanged lets other parts of the window lock for the same span.
    m_restoring = true;
    m_filterBox->setEnabled(false);
    updateRestoreButton();
    Q_EMIT restoringChanged(true);
    {
        // The host is scoped to the restore call, so it is destroyed before the flags are cleared.
        WindowRestoreHost host(m_window, m_restore);
        engine::restoreFromBackup(platform::dataFolder(), host);
    }
    m_restoring = false;
    // The filters come back only when no run is going.
    m_filterBox->setEnabled(!m_running);
    // A missing backup disabled the button; otherwise the same restore may be done again.
    if (QFileInfo::exists(engine::backupFilePath())) updateRestoreButton();
    Q_EMIT restoringChanged(false);
}

void TResultsPanel::restoreEarlierBackup() {
    if (m_running || m_restoring) return;
    m_restoring = true;
    m_filterBox->setEnabled(false);
    updateRestoreButton();
    Q_EMIT restoringChanged(true);
    // The ui:: qualification calls the free function; the unqualified name would find this member.
    ui::restoreEarlierBackup(m_window, m_restore);
    m_restoring = false;
    m_filterBox->setEnabled(!m_running);
    // Unlike restoreFromBackup, this updates both buttons whatever the outcome.
    updateRestoreButton();
    Q_EMIT restoringChanged(false);
}

} // namespace quorvex::ui
