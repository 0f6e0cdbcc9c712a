/*
 * Drives the occurrences tab: its search box, options, start/stop button and the grid of finds.
 * startStop gathers the options and the file list and starts a Tvyskyt worker. The worker reports
 * through TOccurrenceGuiHost, which queues every report onto the window thread. receiveRows and
 * searchFinished then fill the model, size the columns and restore the idle look. The panel also
 * adds its own entries to the results panel's shared row menu, keeps a history menu of earlier
 * search texts read from the config file, and loads and saves its settings under "vyskyt_" keys.
 */
#include "ui/occurrences/OccurrencesPanel.h"

#include "core/Base64Text.h"
#include "core/CsvField.h"
#include "core/Printable.h"
#include "engine/ResultsView.h"
#include "occurrences/OccurrenceRows.h"
#include "platform/UserFolders.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigSave.h"
#include "settings/ConfigWriters.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/language/LanguageTables.h"
#include "ui/log/ExternalViewers.h"
#include "ui/log/LogView.h"
#include "ui/log/TextViewer.h"
#include "ui/occurrences/OccurrenceGrid.h"
#include "ui/occurrences/TForm6.h"
#include "ui/results/ResultsPanel.h"
#include "ui/widgets/ControlNames.h"
#include "ui/widgets/Palette.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace quorvex::ui {

using controls::named;
using controls::u8;
using namespace quorvex::occurrences;

// The window's side of a search: every report is carried to the window thread as a queued call,
// in order, without holding the worker.
class TOccurrenceGuiHost : public QObject, public OccurrenceHost {
public:
    explicit TOccurrenceGuiHost(TOccurrencesPanel& panel) : m_panel(panel) {}

    // The text is captured by value, so the queued call does not depend on the worker's copy still
    // existing.
    void log(const LocalText& text, bool newLine) override {
        post([text, newLine] { zapis_log_locale(text, newLine); });
    }
    void progress(int filesDone, const LocalText& foundText) override {
        // Each progress report both advances the window's progress bar and replaces the text of
        // the "nalez" label, if that label exists.
        post([this, filesDone, foundText] {
            m_panel.m_window.stepProgress(filesDone);
            if (auto* label = m_panel.m_window.findChild<QLabel*>(QStringLiteral("nalez"))) label->setText(pickText(foundText));
        });
    }
    void rows(const QList<OccurrenceRow>& rows) override {
        post([this, rows] { m_panel.receiveRows(rows); });
    }
    void ended(const OccurrenceSummary& summary) override {
        post([this, summary] { m_panel.searchFinished(summary); });
    }

private:
    // The host object is the context of the call, so the lambda runs in the host's thread (the
    // window's) through its event queue, while the worker goes on at once.
    void post(std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); }
    TOccurrencesPanel& m_panel;
};

namespace {

constexpr int kMaxWidenedColumn = 700;
constexpr int kFirstColumnAtStart = 60;
constexpr int kMaxMenuCaption = 60;

const char* const kLineBreakItems[] = {"LF (0A 10 \\n)", "CRLF (0D0A 13,10 \\r\\n)", "CR (0D 13 \\r)",
                                       "RS (1E 30 \\036)", "LFCR (0A0D 10,13 \\n\\r)", "NL (15 21 \\025)"};

// The first line is compared with the placeholder in both languages, so either one is treated as
// no text.
bool isPlaceholderLine(const QString& text) {
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    const LocalText& placeholder = lang::findPlaceholder();
    return first == placeholder.cs || first == placeholder.en;
}

// For example, a 75-character text becomes its first 60 characters followed by "...".
QString menuCaption(const QString& text) {
    return text.size() > kMaxMenuCaption ? text.left(kMaxMenuCaption) + QStringLiteral("...") : text;
}

} // namespace

TOccurrencesPanel::TOccurrencesPanel(TForm1& window) : QObject(&window), m_window(window) {
    // The host is created before any control, because a worker started later is handed a reference
    // to it.
    m_host = std::make_unique<TOccurrenceGuiHost>(*this);
    build(window.tabGroup(TForm1::OccurrenceTab));
    // A list still filling is no list to search yet.
    if (TFileListPanel* list = window.fileListPanel())
        connect(list, &TFileListPanel::busyChanged, this, [this](bool busy) {
            // While a search runs, the button acts as Stop, so the list's busy state must not
            // disable it.
            if (!running()) m_button11->setEnabled(!busy);
        });
    // A window of its own, as the program's other windows: the language switch finds it among
    // the top-level windows.
    m_form6 = new TForm6(nullptr);
    buildSearchTextMenu();
    buildRowMenu();
}

// requestStop alone is not enough: a worker paused by an open stop question is unpaused first, so
// it can see the request and end before wait returns.
TOccurrencesPanel::~TOccurrencesPanel() {
    // A search still going when the window goes away is stopped and waited for; its queued
    // reports die with the host.
    if (m_worker) {
        m_worker->requestStop();
        m_worker->setPauseRequested(false);
        m_worker->wait();
    }
    // The worker goes first, because it holds a reference to the host.
    m_worker.reset();
    m_host.reset();
    delete m_form6;
}

// ---- building ----

void TOccurrencesPanel::build(QWidget* group) {
    m_group = group;
    m_note = named(new QLabel(u8("Zobrazí části všech souborů, kde je text nalezen."), group), "vyskyty_note");

    m_memo = named(new QTextEdit(group), "memo1sonda");
    m_memo->setAcceptRichText(false); // pasting and typing give plain text
    m_memo->setFont(monospaceFont(13));
    // The memo's pixel size is used if it has one, otherwise its point size, with at least 1.
    // setZoom scales this value as the 100% size.
    m_baseFontPoints = std::max(1, m_memo->font().pixelSize() > 0 ? m_memo->font().pixelSize() : m_memo->font().pointSize());
    QPalette palette = m_memo->palette();
    palette.setColor(QPalette::Base, QColor(0x42, 0x42, 0x42));
    palette.setColor(QPalette::Text, kEditorText);
    m_memo->setPalette(palette);
    m_memo->setPlainText(lang::findPlaceholder().cs);
    // Key and focus events arrive at the memo itself, but wheel events arrive at its viewport, so
    // both are filtered.
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_memo, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        prepareSearchTextMenu();
        m_menu3->popup(m_memo->viewport()->mapToGlobal(pos));
    });

    m_rozlisuj = named(new QCheckBox(u8("rozlišuj A/a"), group), "sonda_rozlisuj");
    m_rozlisuj->setChecked(true);
    m_utf8 = named(new QCheckBox(u8("načíst v UTF-8N"), group), "sonda_nacistUTF8");
    m_utf8->setToolTip(u8("Použijte jen pro soubory v UTF-8N (bez BOM), proces bude rychlejší "));
    m_breakLabel = named(new QLabel(u8("zalomení:"), group), "zalomeni_label");
    m_zalomeni = named(new QComboBox(group), "zalomeni_combo");
    for (const char* item : kLineBreakItems) m_zalomeni->addItem(QString::fromLatin1(item));
    // Index 1 is the CRLF entry of kLineBreakItems.
    m_zalomeni->setCurrentIndex(1);
    m_zalomeni->setToolTip(u8("Způsob zalomení řádků v hledaném textu"));

    m_button11 = named(new QPushButton(u8("&Zobraz výskyty"), group), "Button11");
    connect(m_button11, &QPushButton::clicked, this, &TOccurrencesPanel::startStop);

    m_panel8 = named(new QFrame(group), "Panel8");
    m_moveToList = named(new QToolButton(m_panel8), "BitBtn_move_to_soub");
    m_moveToList->setText(QStringLiteral("\u2191"));
    m_moveToList->setToolTip(u8("Pokračovat pouze se soubory s nálezem"));
    m_settingsButton = named(new QToolButton(m_panel8), "btn_vyskyt_settings");
    m_settingsButton->setText(QStringLiteral("\u2699"));
    m_settingsButton->setToolTip(u8("Nastavení výskytů"));
    m_moveToList->setGeometry(0, 0, 28, 26);
    m_settingsButton->setGeometry(32, 0, 28, 26);
    // The tool buttons stay hidden until a search ends with at least one row.
    m_panel8->hide();
    connect(m_moveToList, &QToolButton::clicked, this, &TOccurrencesPanel::continueWithFoundFiles);
    connect(m_settingsButton, &QToolButton::clicked, this, &TOccurrencesPanel::openSearchSettings);

    m_label4 = named(new QLabel(u8("Níže se zobrazí výsledky (název souboru a okolí nálezu)"), group), "Label4");

    m_model = new TOccurrenceModel(this);
    m_delegate = new TOccurrenceDelegate(this);
    m_grid = named(new QTableView(group), "sonda_vysledky");
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(TOccurrenceDelegate::kDefaultRowHeight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setDefaultSectionSize(200);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setShowGrid(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->installEventFilter(this);
    // The grid stays hidden during a search unless continuous display is chosen; searchFinished
    // shows it when rows exist.
    m_grid->hide();
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { openRowInEditor(index.row()); });

    m_continuous = named(new QFrame(group), "zobraz_prubezne");
    m_continuous->setFrameShape(QFrame::StyledPanel);
    m_continuousLabel = named(new QLabel(u8("zobrazovat průběžně"), m_continuous), "zobraz_prubezne_label");
    m_continuousLabel->setAlignment(Qt::AlignCenter);
    m_continuousLabel->setToolTip(u8("průběžné zobrazovaní může při velkém množství zpomalovat proces"));
    m_continuousLabel->setCursor(Qt::PointingHandCursor);
    m_continuousLabel->installEventFilter(this);
    m_continuous->hide();

    // Resizes of the tab group are caught in eventFilter to lay the controls out again.
    group->installEventFilter(this);
    placeControls();
}

void TOccurrencesPanel::placeControls() {
    // Below 640 pixels of width the layout does not shrink further; the option column begins 240
    // pixels left of the right edge.
    const int width = std::max(m_group->width(), 640);
    const int right = width - 240;
    m_note->setGeometry(10, 16, right - 20, 18);
    m_memo->setGeometry(10, 36, right - 20, 86);
    m_rozlisuj->setGeometry(right, 36, 220, 20);
    m_utf8->setGeometry(right, 58, 220, 20);
    m_breakLabel->setGeometry(right, 82, 64, 22);
    m_zalomeni->setGeometry(right + 66, 82, 160, 22);
    m_button11->setGeometry(right, 108, 160, 28);
    m_panel8->setGeometry(right + 166, 109, 62, 26);
    m_label4->setGeometry(10, 126, right - 20, 20);
    // Once the grid is taller than 40 pixels, its height is kept; otherwise it takes the group
    // height less 165, e.g. 600 gives 435.
    const int gridHeight = m_grid->height() > 40 ? m_grid->height() : std::max(40, m_group->height() - 165);
    m_grid->setGeometry(10, 150, std::max(100, m_group->width() - 25), gridHeight);
    // The continuous-display box is centred horizontally over the grid, 40 pixels below its top.
    m_continuous->setGeometry(10 + (m_grid->width() - 220) / 2, 150 + 40, 220, 40);
    m_continuousLabel->setGeometry(0, 0, 220, 40);
}

void TOccurrencesPanel::buildSearchTextMenu() {
    m_menu3 = named(new QMenu(&m_window), "PopupMenu3");
    m_useAsFind = m_menu3->addAction(u8("Použít jako nahrazovaný text"));
    m_useAsFind->setObjectName(QStringLiteral("pouzit_jako_nahrazovany"));
    m_useAsFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    m_earlier = m_menu3->addMenu(u8("Načíst dřívější text"));
    m_earlier->setObjectName(QStringLiteral("nacist_drivejsi"));
    // One hidden item is made for each history slot; prepareSearchTextMenu fills and shows them
    // each time the menu opens.
    for (int i = 1; i <= settings::kSearchTextHistoryLimit; ++i) {
        QAction* item = m_earlier->addAction(QString());
        item->setObjectName(QStringLiteral("submenu_old%1").arg(i));
        item->setVisible(false);
        // The hint holds the whole text; the caption may be cut.
        connect(item, &QAction::triggered, this, [this, item] { m_memo->setPlainText(item->toolTip()); });
    }
    m_earlier->setToolTipsVisible(true);
    m_settingsEntry = m_menu3->addAction(u8("Nastavení hledání"));
    m_settingsEntry->setObjectName(QStringLiteral("nastaveni_hledani"));
    m_menu3->addSeparator();
    m_zoomLevel = m_menu3->addAction(QStringLiteral("Zoom: 100%"));
    m_zoomLevel->setObjectName(QStringLiteral("sonda_zoom_level"));
    m_zoomLevel->setEnabled(false);
    m_zoomPlus = m_menu3->addAction(QStringLiteral("Zoom +"));
    m_zoomMinus = m_menu3->addAction(QStringLiteral("Zoom -"));
    m_zoomReset = m_menu3->addAction(QStringLiteral("Zoom reset"));
    m_zoomReset->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    connect(m_useAsFind, &QAction::triggered, this, [this] {
        // The search text is copied into the main editor and its tab is shown; an active "to1line"
        // box is then switched off.
        m_window.memo1()->setPlainText(m_memo->toPlainText());
        m_window.showTab(TForm1::TextTab);
        if (auto* to1line = m_window.findChild<QCheckBox*>(QStringLiteral("to1line")); to1line && to1line->isChecked())
            to1line->setChecked(false);
    });
    connect(m_settingsEntry, &QAction::triggered, this, &TOccurrencesPanel::openSearchSettings);
    connect(m_zoomPlus, &QAction::triggered, this, [this] {
        // Only Zoom + checks the bound here; Zoom - relies on the clamp in setZoom.
        if (m_zoom < TForm1::kMaxZoom) setZoom(m_zoom + TForm1::kZoomStep);
    });
    connect(m_zoomMinus, &QAction::triggered, this, [this] { setZoom(m_zoom - TForm1::kZoomStep); });
    connect(m_zoomReset, &QAction::triggered, this, [this] { setZoom(TForm1::kNormalZoom); });
}

// The history is read from the config file on every popup, so texts saved by earlier searches show
// up without a restart.
void TOccurrencesPanel::prepareSearchTextMenu() {
    m_zoomLevel->setText(QStringLiteral("Zoom: %1%").arg(m_zoom));
    m_zoomPlus->setEnabled(m_zoom < TForm1::kMaxZoom);
    m_zoomReset->setEnabled(m_zoom != TForm1::kNormalZoom);
    QStringList texts;
    const settings::ConfigText file = settings::readConfigText(settings::configPath());
    if (file.state == settings::ConfigText::State::Read) {
        const QString key = QStringLiteral("vyskyt_old=");
        for (const QString& line : file.lines) {
            if (texts.size() == settings::kSearchTextHistoryLimit) break;
            // Only "vyskyt_old=" lines count, each one base64-decoded; reading stops once the
            // menu's number of slots is reached.
            if (line.startsWith(key)) texts.append(base64_decode_utf8(line.mid(key.size())));
        }
    }
    // The first text of the file (the oldest) goes to the last item, so the newest stands on top.
    const QList<QAction*> items = m_earlier->actions();
    // With 3 texts, only the last three items are shown: the highest of them takes the last text
    // read and the bottom one takes the first.
    for (int i = 0; i < items.size(); ++i) {
        const int fromEnd = int(items.size()) - 1 - i; // item 8 takes text 0
        QAction* item = items.at(i);
        if (fromEnd < texts.size()) {
            // Stored texts use CRLF, and the memo uses LF.
            const QString text = QString(texts.at(fromEnd)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
            item->setToolTip(text);
            item->setText(menuCaption(text));
            item->setVisible(true);
        } else {
            item->setVisible(false);
        }
    }
    // Both the submenu and the action that opens it are disabled, so an empty history cannot be
    // entered.
    m_earlier->setEnabled(!texts.isEmpty());
    m_earlier->menuAction()->setEnabled(!texts.isEmpty());
}

void TOccurrencesPanel::buildRowMenu() {
    // The menu belongs to the results panel and is shared with it; the entries below are added
    // into it.
    QMenu* menu = m_window.resultsPanel()->resultMenu();
    m_aroundEntry = new QAction(u8("Vyhledat v okolí"), menu);
    m_aroundEntry->setObjectName(QStringLiteral("pop_vyhledat_v_okoli"));
    m_aroundEntry->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    m_nextEntry = new QAction(u8("Hledat další"), menu);
    m_nextEntry->setObjectName(QStringLiteral("pop_hledat_dalsi"));
    m_nextEntry->setEnabled(false);
    m_multiLineEntry = new QAction(u8("Zobrazit ve více řádcích"), menu);
    m_multiLineEntry->setObjectName(QStringLiteral("pop_multiline"));
    m_multiLineEntry->setCheckable(true);
    m_withoutFindEntry = new QAction(u8("Soubory bez nálezu"), menu);
    m_withoutFindEntry->setObjectName(QStringLiteral("pop_soubory_bez_nalezu"));
    QAction* exportEntry = menu->findChild<QAction*>(QStringLiteral("pop_export"));
    // The new entries go just before the results panel's export entry.
    menu->insertActions(exportEntry, {m_aroundEntry, m_nextEntry, m_multiLineEntry, m_withoutFindEntry});
    for (QAction* a : {m_aroundEntry, m_nextEntry, m_multiLineEntry, m_withoutFindEntry}) a->setVisible(false);
    m_exportEntry = exportEntry;

    connect(m_aroundEntry, &QAction::triggered, this, [this] { searchAround(false); });
    connect(m_nextEntry, &QAction::triggered, this, [this] { searchAround(true); });
    connect(m_multiLineEntry, &QAction::toggled, this, &TOccurrencesPanel::setMultiLine);
    connect(m_withoutFindEntry, &QAction::triggered, this, &TOccurrencesPanel::showFilesWithoutFind);
    if (exportEntry) {
        // The export entry is shared, so it exports occurrence rows only while this tab is the
        // current one.
        connect(exportEntry, &QAction::triggered, this, [this] {
            if (m_window.currentTab() == TForm1::OccurrenceTab) exportRows();
        });
    }
    // The entries of this tab show only while its grid opened the menu.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        for (QAction* a : {m_aroundEntry, m_nextEntry, m_multiLineEntry, m_withoutFindEntry}) a->setVisible(false);
    });
    // Right-clicking a cell first makes it current; the viewer entries then get the row's file and
    // line, or an empty path and 0 when no row is current.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& pos) {
        const QModelIndex index = m_grid->indexAt(pos);
        if (index.isValid()) m_grid->setCurrentIndex(index);
        const int row = m_grid->currentIndex().row();
        const bool has = row >= 0 && row < m_model->rowCount();
        const QString path = has ? m_model->row(row).path : QString();
        // The line is the part of the position before the comma, e.g. "12,5" gives 12.
        const int line = has ? m_model->row(row).position.section(QLatin1Char(','), 0, 0).toInt() : 0;
        externalViewers().prepareResultsMenu(path, line);
        for (QAction* a : {m_aroundEntry, m_nextEntry, m_multiLineEntry, m_withoutFindEntry}) a->setVisible(true);
        // Nothing may act on the rows of a search that is still filling them.
        for (QAction* a : {m_aroundEntry, m_withoutFindEntry}) a->setEnabled(!running());
        m_nextEntry->setEnabled(!running() && !m_aroundText.isEmpty());
        if (m_exportEntry) m_exportEntry->setEnabled(!running());
        menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // Because the menu is shared, export is enabled again on close, so the results tab does not
    // inherit this tab's disabled state.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (m_exportEntry) m_exportEntry->setEnabled(true);
    });
}

// ---- the search ----

QString TOccurrencesPanel::boxText() const {
    // The memo holds LF breaks; the search and the config file get CRLF.
    QString text = m_memo->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

OccurrenceOptions TOccurrencesPanel::currentOptions() const {
    OccurrenceOptions o;
    o.searchText = boxText();
    o.eol = eolOfIndex(m_zalomeni->currentIndex());
    o.caseSensitive = m_rozlisuj->isChecked();
    o.readUtf8N = m_utf8->isChecked();
    o.before = m_form6->before();
    o.beforeInLines = m_form6->beforeInLines();
    o.after = m_form6->after();
    o.afterInLines = m_form6->afterInLines();
    o.cutBefore = m_form6->cutBefore();
    o.cutAfter = m_form6->cutAfter();
    // A limit below 1 is raised to 1.
    o.limit = std::max(1, m_form6->limit());
    o.onlyFirst = m_form6->onlyFirst();
    return o;
}

// While a search runs, the same button and key stop it instead of starting another.
void TOccurrencesPanel::startStop() {
    if (running()) {
        stop();
        return;
    }
    TFileListPanel* list = m_window.fileListPanel();
    if (list->busy()) return; // the button is off meanwhile; Ctrl+Enter and the menu land here too
    if (list->holdsOnlyPlaceholder() || list->entryCount() == 0) {
        zapis_log_locale(u8("nebyl vybrán žádný soubor"), QStringLiteral("no file was selected"), true);
        return;
    }
    // Clearing the placeholder here makes an untouched box fail the empty-text check below.
    if (isPlaceholderLine(m_memo->toPlainText())) m_memo->clear();
    if (m_memo->toPlainText().isEmpty()) {
        zapis_log_locale(u8("nebyl zadán hledaný text"), QStringLiteral("search text was not entered"), true);
        return;
    }
    // The search text and UTF-8N choice are kept for searchFinished, which saves the text to the
    // history and words the unreadable-files message.
    const OccurrenceOptions options = currentOptions();
    m_searchText = options.searchText;
    m_searchUtf8N = options.readUtf8N;
    setRunningLook(true);
    zapis_log_locale(u8("Hledám text pro zobrazení výskytů:"), QStringLiteral("Looking for occurrences:"), true);
    const QStringList paths = list->runPaths();
    m_window.startProgress(int(paths.size()));
    if (auto* nalez = m_window.findChild<QLabel*>(QStringLiteral("nalez"))) nalez->clear();

    const OccurrenceMatcher matcher(options);
    // The model takes the matcher's needle length, so the delegate highlights the find exactly as
    // long as the matcher searched.
    m_model->clear(int(matcher.needle().size()));
    m_withoutFind.clear();
    // The first column starts narrow; widenColumnsFor widens it as rows arrive.
    m_grid->setColumnWidth(0, kFirstColumnAtStart);
    m_grid->horizontalScrollBar()->setValue(0);
    applyRowHeights();

    // The worker is stored before it starts, so running() is true for every report it queues.
    m_worker = std::make_unique<Tvyskyt>(paths, options, *m_host);
    m_worker->start();
}

void TOccurrencesPanel::setRunningLook(bool running) {
    m_button11->setText(running ? QStringLiteral("&Stop") : pickText({u8("&Zobraz výskyty"), QStringLiteral("&Show occurrences")}));
    const TFileListPanel* list = m_window.fileListPanel();
    // When idle, the button is enabled only when the file list is not busy.
    m_button11->setEnabled(running || !(list && list->busy()));
    // The log checkbox is hidden and Button3 disabled for the length of the search.
    if (auto* logovat = m_window.findChild<QCheckBox*>(QStringLiteral("chck_logovat"))) logovat->setVisible(!running);
    if (auto* button3 = m_window.findChild<QPushButton*>(QStringLiteral("Button3"))) button3->setEnabled(!running);
    if (running) {
        m_grid->hide();
        m_panel8->hide();
        m_continuous->show();
        m_continuous->raise();
        m_label4->setText(pickText({u8("Hledám výskyty..."), QStringLiteral("Looking for occurrences...")}));
    }
}

void TOccurrencesPanel::stop() {
    // The worker is paused while the question is open, so no rows arrive behind the dialog.
    m_worker->setPauseRequested(true);
    const bool english = englishActive();
    constexpr int kStopAnswer = 1;
    const int answer = english ? MyDialog(QStringLiteral("Abort"), QStringLiteral("Stop searching?"), 140,
                                          {QStringLiteral("Stop"), QStringLiteral("Continue")}, DlgType::Confirmation,
                                          mbYes | mbNo, &m_window, kStopAnswer)
                               : MyDialog(u8("Zastavit hledání"), u8("Zastavit hledání výskytů?"), 140,
                                          {u8("Zastavit"), u8("Pokračovat")}, DlgType::Confirmation, mbYes | mbNo,
                                          &m_window, kStopAnswer);
    if (!m_worker) return; // the search ended while the question was open
    if (answer == kStopAnswer) {
        // After the stop request the button is disabled, so a second click cannot ask again while
        // the worker winds down.
        m_button11->setEnabled(false);
        m_worker->requestStop();
    }
    // The worker resumes whichever way the question was answered.
    m_worker->setPauseRequested(false);
}

void TOccurrencesPanel::receiveRows(const QList<OccurrenceRow>& rows) {
    // The first new row's index, so that only new rows get multi-line heights.
    const int first = m_model->rowCount();
    m_model->append(rows);
    // Widths change here, when rows arrive, never while the grid paints.
    widenColumnsFor(rows);
    // When the grid is hidden, applyRowHeights sets all heights later, once it is shown.
    if (m_delegate->multiLine() && m_grid->isVisible())
        for (int r = first; r < m_model->rowCount(); ++r)
            m_grid->setRowHeight(r, TOccurrenceDelegate::multiLineRowHeight(m_model->row(r).context));
}

void TOccurrencesPanel::widenColumnsFor(const QList<OccurrenceRow>& rows) {
    const QFontMetrics metrics(QFont(QStringLiteral("Tahoma")));
    // Paths are measured only when they differ from the previous row's, so consecutive rows of one
    // file measure their path once.
    int widest[2] = {0, 0};
    QString lastPath;
    for (const OccurrenceRow& r : rows) {
        if (r.path != lastPath) {
            widest[0] = std::max(widest[0], metrics.horizontalAdvance(r.path));
            lastPath = r.path;
        }
        widest[1] = std::max(widest[1], metrics.horizontalAdvance(r.position));
    }
    // Columns only grow: 10 pixels are added to the widest text, and the result is capped at 700,
    // so a 250-pixel path gives 260 and a 900-pixel path gives 700.
    for (int c = 0; c < 2; ++c)
        if (m_grid->columnWidth(c) < widest[c] + 10) m_grid->setColumnWidth(c, std::min(widest[c] + 10, kMaxWidenedColumn));
}

void TOccurrencesPanel::searchFinished(const OccurrenceSummary& summary) {
    // The thread is joined before the worker is released.
    if (m_worker) m_worker->wait();
    m_worker.reset();
    m_window.finishProgress();
    m_label4->setText(pickText(occurrenceSummary(m_model->rowCount(), summary.filesWithFind)));
    m_continuous->hide();
    // Kept for the "files without a find" menu entry until the next search clears it.
    m_withoutFind = summary.filesWithoutFind;
    if (m_model->rowCount() == 0) {
        m_grid->hide();
        m_panel8->hide();
    } else {
        m_panel8->show();
        m_grid->show();
        applyRowHeights();
    }
    setRunningLook(false);
    // The search text is added to the history whether or not rows were found.
    settings::addSearchTextEntry(settings::configPath(), m_searchText);
    // Shown whether or not qx.cfg could be written: the user needs to know about these files.
    if (!summary.unreadable.isEmpty()) showMsgLocale(unreadableFilesMessage(summary.unreadable, m_searchUtf8N));
    Q_EMIT searchEnded();
}

// ---- the editors' "Zobraz výskyty" ----

void TOccurrencesPanel::showOccurrencesOf(QTextEdit* editor) {
    // Ignored while a search runs, so the box and options cannot change under it.
    if (editor == nullptr || running()) return;
    m_memo->setPlainText(editor->toPlainText());
    const char* labelName = editor == m_window.memo2() ? "memo2_breakline" : "memo1_breakline";
    if (auto* label = m_window.findChild<QLabel*>(QLatin1String(labelName))) {
        const QString prefix = label->text().trimmed() + QLatin1Char(' ');
        for (int i = 0; i < m_zalomeni->count(); ++i) {
            // The label text plus a space must start an item, so "CRLF" picks "CRLF (…" and "LF"
            // cannot pick "LFCR (…".
            if (m_zalomeni->itemText(i).startsWith(prefix)) {
                m_zalomeni->setCurrentIndex(i);
                break;
            }
        }
    }
    // Case sensitivity is copied from the main window's "velikost" box, if that box exists.
    if (auto* velikost = m_window.findChild<QCheckBox*>(QStringLiteral("velikost")))
        m_rozlisuj->setChecked(velikost->isChecked());
    m_window.showTab(TForm1::OccurrenceTab);
    startStop();
}

// ---- the tools ----

void TOccurrencesPanel::continueWithFoundFiles() {
    if (running()) return;
    // The file list is replaced with the paths of files that have at least one row.
    m_window.fileListPanel()->replaceByResults(foundFilePaths(m_model->rows()));
}

void TOccurrencesPanel::exportRows() {
    if (running()) return;
    // The export goes to a numbered file in the export folder.
    const QString path = numberedExportPath(platform::exportFolder());
    zapis_log_locale(engine::exportingLogText(printable(path)), true);
    QString error;
    if (!engine::writeExportFile(path, occurrencesCsv(m_model->rows()), &error)) {
        showMsgLocale(engine::exportFailedMessage(path, error));
        return;
    }
    // "ok" goes on the same log line as the "exporting" text, because no new line is started.
    zapis_log(QStringLiteral("ok"), false);
    showMsgLocale(engine::exportedMessage(path));
}

void TOccurrencesPanel::showFilesWithoutFind() {
    TForm4* viewer = textViewer();
    viewer->setWindowTitle(pickText({u8("Soubory, kde nebyl nalezen text"), QStringLiteral("Files where text was not found")}));
    // One file per line; the list is empty before any search.
    viewer->setText(m_withoutFind.join(QStringLiteral("\n")));
    viewer->setStatusBarVisible(false);
    viewer->setOpenInEditorVisible(false);
    viewer->setClearLogVisible(false);
    viewer->moveCaretToStart();
    viewer->showModal();
}

void TOccurrencesPanel::searchAround(bool next) {
    if (running()) return;
    // Find next reuses the last text without asking; the first search, or an empty last text,
    // opens the dialog.
    if (next && !m_aroundText.isEmpty()) {
        searchAroundFor(m_aroundText, true);
        return;
    }
    bool ok = false;
    const QString answer = QInputDialog::getText(
        &m_window, pickText({u8("Vyhledat v okolí nálezu"), QStringLiteral("Search around the occurrence")}),
        pickText({u8("Hledaný text:"), QStringLiteral("Searched text:")}), QLineEdit::Normal, m_aroundText, &ok);
    if (!ok) return;
    // Answers of only whitespace, including an empty one, are ignored; any other answer is
    // searched as typed, blanks included.
    qsizetype lead = 0;
    while (lead < answer.size() && answer.at(lead).isSpace()) ++lead;
    if (lead == answer.size()) return;
    searchAroundFor(answer, false);
}

void TOccurrencesPanel::searchAroundFor(const QString& text, bool next) {
    m_aroundText = text;
    m_nextEntry->setEnabled(true);
    // After the first search, F3 works as a menu shortcut too.
    m_nextEntry->setShortcut(QKeySequence(Qt::Key_F3));
    // With no current row, both searches start at row 0; find next starts one row past the current
    // one.
    const int current = std::max(0, m_grid->currentIndex().row());
    const int from = next ? current + 1 : current;
    // A negative result means no row from the start row onward contains the text.
    const int found = occurrences::searchAround(m_model->rows(), from, text);
    if (found < 0) {
        zapis_log_locale(u8("hledaný text nebyl nalezen v okolí nálezů"),
                         QStringLiteral("The searched text was not found in area around the occurrence"), true);
        return;
    }
    const QModelIndex cell = m_model->index(found, 2);
    m_grid->setCurrentIndex(cell);
    m_grid->scrollTo(cell, QAbstractItemView::PositionAtBottom);
}

void TOccurrencesPanel::setMultiLine(bool on) {
    // setChecked emits toggled, which calls this method again with the same value; the check then
    // fails, so the recursion stops after one level.
    if (m_multiLineEntry->isChecked() != on) m_multiLineEntry->setChecked(on);
    m_delegate->setMultiLine(on);
    // Updates are off while the heights change, so the grid does not repaint once per row.
    m_grid->setUpdatesEnabled(false);
    applyRowHeights();
    m_grid->setUpdatesEnabled(true);
    m_grid->viewport()->update();
}

void TOccurrencesPanel::applyRowHeights() {
    QHeaderView* rows = m_grid->verticalHeader();
    if (!m_delegate->multiLine()) {
        // One default height for all: the header then keeps no per-row sizes.
        rows->setSectionResizeMode(QHeaderView::Fixed);
        // reset drops the per-row sizes left by multi-line mode.
        rows->reset();
        rows->setDefaultSectionSize(TOccurrenceDelegate::kDefaultRowHeight);
        return;
    }
    for (int r = 0; r < m_model->rowCount(); ++r)
        m_grid->setRowHeight(r, TOccurrenceDelegate::multiLineRowHeight(m_model->row(r).context));
}

void TOccurrencesPanel::openRowInEditor(int row) {
    // Out-of-range rows, such as -1 from a double click outside the rows, are ignored.
    if (row < 0 || row >= m_model->rowCount()) return;
    OpenInEditor(m_model->row(row).path);
}

void TOccurrencesPanel::openSearchSettings() {
    // The window keeps its values when closed otherwise than through "OK": they were typed.
    m_form6->exec();
}

void TOccurrencesPanel::setZoom(int percent) {
    // Values outside the window's zoom limits are clamped to them.
    m_zoom = std::clamp(percent, TForm1::kMinZoom, TForm1::kMaxZoom);
    QFont font = m_memo->font();
    // For example, a base size of 13 at 150% gives 1950/100 = 19 pixels; integer division rounds
    // down, and the result is at least 1.
    font.setPixelSize(std::max(1, m_baseFontPoints * m_zoom / 100));
    m_memo->setFont(font);
}

// ---- settings ----

void TOccurrencesPanel::putSettings(const QHash<QString, QString>& c) {
    // Only "TRUE", in any case, counts as checked; any other value, or a missing key, unchecks the
    // box.
    auto flag = [&c](const char* key) { return c.value(QLatin1String(key)).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0; };
    auto has = [&c](const char* key) { return c.contains(QLatin1String(key)); };
    auto text = [&c](const char* key) { return c.value(QLatin1String(key)); };
    // A missing key leaves its control as it is.
    if (has("vyskyt_text")) {
        const QString value = base64_decode_utf8(text("vyskyt_text"));
        m_memo->setPlainText(QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
    if (has("vyskyt_rozlisujvelikost")) m_rozlisuj->setChecked(flag("vyskyt_rozlisujvelikost"));
    if (has("vyskyt_nacistUTF8")) m_utf8->setChecked(flag("vyskyt_nacistUTF8"));
    if (has("vyskyt_zalomeni")) {
        const int i = text("vyskyt_zalomeni").toInt();
        // An out-of-range or unreadable break index leaves the current choice unchanged.
        if (i >= 0 && i < m_zalomeni->count()) m_zalomeni->setCurrentIndex(i);
    }
    if (has("vyskyt_oblast_pred")) m_form6->beforeEdit()->setText(text("vyskyt_oblast_pred"));
    if (has("vyskyt_oblast_za")) m_form6->afterEdit()->setText(text("vyskyt_oblast_za"));
    // Only "1" selects the second unit; any other value selects the first.
    if (has("vyskyt_oblast_pred_ceho")) m_form6->beforeUnit()->setCurrentIndex(text("vyskyt_oblast_pred_ceho") == QLatin1String("1") ? 1 : 0);
    if (has("vyskyt_oblast_za_ceho")) m_form6->afterUnit()->setCurrentIndex(text("vyskyt_oblast_za_ceho") == QLatin1String("1") ? 1 : 0);
    if (has("vyskyt_oblast_pred_useknout")) m_form6->cutBeforeEdit()->setText(base64_decode_utf8(text("vyskyt_oblast_pred_useknout")));
    if (has("vyskyt_oblast_za_useknout")) m_form6->cutAfterEdit()->setText(base64_decode_utf8(text("vyskyt_oblast_za_useknout")));
    if (has("vyskyt_limit")) m_form6->limitEdit()->setText(text("vyskyt_limit"));
    if (has("vyskyt_jen1")) m_form6->onlyFirstBox()->setChecked(flag("vyskyt_jen1"));
    if (has("vyskyt_multiline_mode")) setMultiLine(flag("vyskyt_multiline_mode"));
    // A zero, negative or unreadable zoom falls back to 100%; setZoom clamps the rest.
    if (has("vyskyt_zoom")) setZoom(text("vyskyt_zoom").toInt() > 0 ? text("vyskyt_zoom").toInt() : TForm1::kNormalZoom);
}

void TOccurrencesPanel::takeSettings(QHash<QString, QString>& c) const {
    // The search text and the two cut texts are base64-encoded, while the before, after and limit
    // fields are stored as typed.
    c[QStringLiteral("vyskyt_text")] = base64_encode_utf8(boxText());
    c[QStringLiteral("vyskyt_rozlisujvelikost")] = settings::boolValue(m_rozlisuj->isChecked());
    c[QStringLiteral("vyskyt_nacistUTF8")] = settings::boolValue(m_utf8->isChecked());
    c[QStringLiteral("vyskyt_zalomeni")] = QString::number(m_zalomeni->currentIndex());
    c[QStringLiteral("vyskyt_oblast_pred")] = m_form6->beforeEdit()->text();
    c[QStringLiteral("vyskyt_oblast_pred_ceho")] = QString::number(m_form6->beforeUnit()->currentIndex());
    c[QStringLiteral("vyskyt_oblast_za")] = m_form6->afterEdit()->text();
    c[QStringLiteral("vyskyt_oblast_za_ceho")] = QString::number(m_form6->afterUnit()->currentIndex());
    c[QStringLiteral("vyskyt_oblast_pred_useknout")] = base64_encode_utf8(m_form6->cutBefore());
    c[QStringLiteral("vyskyt_oblast_za_useknout")] = base64_encode_utf8(m_form6->cutAfter());
    c[QStringLiteral("vyskyt_limit")] = m_form6->limitEdit()->text();
    c[QStringLiteral("vyskyt_jen1")] = settings::boolValue(m_form6->onlyFirst());
    c[QStringLiteral("vyskyt_multiline_mode")] = settings::boolValue(m_delegate->multiLine());
    c[QStringLiteral("vyskyt_zoom")] = QString::number(m_zoom);
}

// ---- events ----

bool TOccurrencesPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_group && type == QEvent::Resize) {
        placeControls();
    } else if (watched == m_memo) {
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            // Entering or leaving the box clears the placeholder, so it is never searched or saved
            // as a text.
            if (isPlaceholderLine(m_memo->toPlainText())) m_memo->clear();
        } else if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            // Returning true keeps Ctrl+Enter from adding a line break to the box.
            if (ctrl && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                startStop();
                return true;
            }
            // Ctrl+Shift+Z redoes, alongside the editor's own redo key.
            if (ctrl && (key->modifiers() & Qt::ShiftModifier) && key->key() == Qt::Key_Z) {
                m_memo->redo();
                return true;
            }
        }
    } else if (watched == m_memo->viewport() && type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // angleDelta is divided by 100, so a common wheel step of 120 changes the zoom by 1%.
            setZoom(m_zoom + wheel->angleDelta().y() / 100);
            return true;
        }
    } else if (watched == m_continuousLabel && type == QEvent::MouseButtonRelease) {
        // Continuous display: the grid shows at once and rows appear as they are found.
        m_continuous->hide();
        // The grid appears during the search and receiveRows then sizes each new row;
        // applyRowHeights sets heights for the rows already in.
        m_grid->show();
        applyRowHeights();
        return true;
    } else if (watched == m_continuousLabel && type == QEvent::Enter) {
        m_continuousLabel->setStyleSheet(QStringLiteral("color: white"));
    } else if (watched == m_continuousLabel && type == QEvent::Leave) {
        m_continuousLabel->setStyleSheet(QStringLiteral("color: silver"));
    } else if (watched == m_grid && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F3 is caught on key press, but only after a search around has been done.
        if (key->key() == Qt::Key_F3 && !m_aroundText.isEmpty()) {
            searchAround(true);
            return true;
        }
    } else if (watched == m_grid && type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+F is handled on key release.
        if (key->key() == Qt::Key_F && (key->modifiers() & Qt::ControlModifier)) {
            searchAround(false);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvex::ui
