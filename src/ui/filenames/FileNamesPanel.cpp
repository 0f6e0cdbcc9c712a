/*
 * Builds and runs the file-name tab: find and replace boxes, option boxes, a counter, the start
 * button and the preview grid. Each change of find, replace, case or once-only starts a new
 * background TFilenamePreview built from the file list and the current rule. Every preview gets a
 * higher generation, and only a result that matches the newest generation reaches the model and
 * the counter. Older previews are told to stop and are kept in m_running until they delete
 * themselves; when the panel is destroyed, each one still alive is stopped and waited for.
 * Controls are placed again on each resize of the tab page and on each tab switch.
 */
#include "ui/filenames/FileNamesPanel.h"

#include "ui/filelist/FileListPanel.h"
#include "ui/filenames/FileNameCommand.h"
#include "ui/filenames/FileNameGrid.h"
#include "ui/widgets/ControlNames.h"
#include "ui/widgets/Palette.h"
#include "ui/window/LayoutRules.h"
#include "ui/window/MainWindow.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

const QColor kInvalidBackground{252, 186, 186};

constexpr int kMargin = 8;
constexpr int kRowHeight = 22;
constexpr int kStartWidth = 150;

} // namespace

// Both placeholders are real text in the boxes, not Qt placeholder text, so the code compares
// against them to tell them apart from user input.
QString TFileNamesPanel::findPlaceholder() { return u8("... najdi tohle ..."); }
QString TFileNamesPanel::replacePlaceholder() { return u8("... a nahraď to tímhle :)"); }

TFileNamesPanel::TFileNamesPanel(TForm1& window) : QObject(&window), m_window(window) {
    m_panel = m_window.tabPanel(TForm1::FileNameTab);
    buildControls();
    m_command = new TFileNameCommand(m_window, *this);
    m_panel->installEventFilter(this);
    // Placement runs again on every tab switch, whichever tab is chosen.
    connect(&m_window, &TForm1::tabSelected, this, [this](int) { placeControls(); });
}

TFileNamesPanel::~TFileNamesPanel() {
    delete m_command;
    m_command = nullptr;
    // Previews never wait for the window, so each ends within a few names once told to stop.
    for (QPointer<filenames::TFilenamePreview>& p : m_running) {
        if (p.isNull()) continue;
        p->stop();
        p->wait();
        delete p.data();
    }
}

void TFileNamesPanel::buildControls() {
    m_note = named(new QLabel(u8("Hromadně nahradí text v názvech souborů. Pro číslování použijte např. <002> pro "
                                 "trojciferné číslo začínající na 2, pro libovolný znak použijte otazník."),
                              m_panel),
                   "nazvy_souboru_label");
    m_note->setWordWrap(true);
    // Plain text, so the angle brackets of the numbering example always show as typed.
    m_note->setTextFormat(Qt::PlainText);

    m_find = named(new QLineEdit(findPlaceholder(), m_panel), "nazvy_souboru_edit1");
    m_replace = named(new QLineEdit(replacePlaceholder(), m_panel), "nazvy_souboru_edit2");
    for (QLineEdit* edit : {m_find, m_replace}) {
        edit->setFont(monospaceFont(13));
        // Each box starts in the normal colours, the same ones markInvalid restores later.
        markInvalid(edit, false);
        // The filter lets a mouse press in a box clear the placeholders.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &TFileNamesPanel::inputChanged);
    }

    m_caseSensitive = named(new QCheckBox(u8("rozlišuj A/a"), m_panel), "ns_velikost");
    m_caseSensitive->setToolTip(u8("zda rozlišovat velikosti písmen"));
    m_caseSensitive->setChecked(true);
    m_onlyOnce = named(new QCheckBox(u8("jen jednou"), m_panel), "ns_jen1");
    m_onlyOnce->setToolTip(u8("nahradí jen první výskyt textu"));
    // Not connected to inputChanged: overwrite is not part of the rule, so toggling it leaves the
    // preview unchanged.
    m_overwrite = named(new QCheckBox(u8("přepsat existující"), m_panel), "ns_prepsat");
    for (QCheckBox* box : {m_caseSensitive, m_onlyOnce})
        connect(box, &QCheckBox::clicked, this, &TFileNamesPanel::inputChanged);

    m_count = named(new QLabel(QStringLiteral("0/0"), m_panel), "ns_preview_count");
    m_count->setToolTip(u8("počet změněných názvů / celkem souborů"));

    m_start = named(new QPushButton(u8("&Proveď nahrazení"), m_panel), "Button27");

    m_grid = named(new QTableView(m_panel), "nazvy_souboru_sg");
    m_model = new TFileNameModel(m_grid);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TFileNameDelegate(m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    // Fixed rows keep a grid of a hundred thousand names as quick as one of ten.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setStretchLastSection(false);
}

void TFileNamesPanel::placeControls() {
    const int width = m_panel->width();
    // Worked example: a width of 800 gives inner 784 and half (784 - 8) / 2 = 388, so the find box
    // spans 8 to 396 and the replace box starts at 404.
    const int inner = std::max(0, width - 2 * kMargin);
    m_note->setGeometry(kMargin, 4, inner, 30);
    const int half = std::max(0, (inner - kMargin) / 2);
    m_find->setGeometry(kMargin, 38, half, kRowHeight);
    m_replace->setGeometry(kMargin + half + kMargin, 38, half, kRowHeight);
    int x = kMargin;
    for (QWidget* w : {static_cast<QWidget*>(m_caseSensitive), static_cast<QWidget*>(m_onlyOnce),
                       static_cast<QWidget*>(m_overwrite)}) {
        const int w0 = w->sizeHint().width();
        w->setGeometry(x, 70, w0, kRowHeight);
        // The checkboxes sit left to right at their natural widths with 12 pixels between them,
        // and x ends just past the last one, where the counter goes.
        x += w0 + 12;
    }
    m_count->setGeometry(x, 70, std::max(60, m_count->sizeHint().width() + 20), kRowHeight);
    // The start button keeps to the right edge but never starts less than 80 pixels after the
    // counter's left edge, so on a narrow tab it moves past the edge rather than over the counter.
    m_start->setGeometry(std::max(x + 80, width - kMargin - kStartWidth), 66, kStartWidth, 28);
    const int top = 104;
    m_grid->setGeometry(kMargin, top, inner, std::max(40, layout::fileNameGridHeight(m_panel->height())));
    fitColumns();
}

void TFileNamesPanel::fitColumns() {
    const int rows = m_model->rowCount();
    const int rowHeight = m_grid->verticalHeader()->defaultSectionSize();
    // Scrolling is assumed when fewer whole rows fit than the model has. For example, a 400-pixel
    // grid with 20-pixel rows fits 20 rows, so 25 rows count as scrolling, and the column width is
    // asked for with that flag.
    const bool scrolls = rowHeight > 0 && m_grid->height() / rowHeight < rows;
    const int column = layout::fileNameColumnWidth(m_grid->width(), scrolls);
    m_grid->setColumnWidth(0, column);
    m_grid->setColumnWidth(1, column);
}

filenames::NameRule TFileNamesPanel::rule() const {
    filenames::NameRule r;
    r.find = m_find->text();
    r.replace = m_replace->text();
    r.caseSensitive = m_caseSensitive->isChecked();
    r.onlyOnce = m_onlyOnce->isChecked();
    return r;
}

bool TFileNamesPanel::overwrite() const { return m_overwrite->isChecked(); }

void TFileNamesPanel::markInvalid(QLineEdit* edit, bool invalid) {
    // Only the colours change: the caret and the selection stay where they were.
    QPalette p = edit->palette();
    if (invalid) {
        p.setColor(QPalette::Base, kInvalidBackground);
        p.setColor(QPalette::Text, Qt::black);
    } else {
        p.setColor(QPalette::Base, m_panel->palette().color(QPalette::Base));
        p.setColor(QPalette::Text, kEditorText);
    }
    edit->setPalette(p);
    edit->setProperty("invalid", invalid);
}

void TFileNamesPanel::inputChanged() {
    // A change made while another tab is active starts nothing, and the grid keeps its last
    // preview.
    if (m_window.currentTab() != TForm1::FileNameTab) return;
    // The counter stays blank until the new preview arrives.
    m_count->clear();
    startPreview();
    const QString find = m_find->text();
    const QString replace = m_replace->text();
    // A box that still holds its placeholder is never marked invalid.
    markInvalid(m_find, find != findPlaceholder() && filenames::FindTextInvalid(find));
    markInvalid(m_replace, replace != replacePlaceholder() && filenames::ReplaceTextInvalid(replace));
}

// True only while the newest preview's thread is running; its result may still be queued for
// showPreview after that.
bool TFileNamesPanel::previewPending() const { return !m_preview.isNull() && !m_preview->isFinished(); }

void TFileNamesPanel::startPreview() {
    // The old preview is only told to stop: nothing waits for it, and what it might still
    // deliver carries an old generation and is dropped.
    if (m_preview) m_preview->stop();
    // Drops the entries whose previews have already finished and been deleted through deleteLater.
    std::erase_if(m_running, [](const QPointer<filenames::TFilenamePreview>& p) { return p.isNull(); });

    filenames::PreviewInput input;
    TFileListPanel* list = m_window.fileListPanel();
    // A list that holds only its placeholder gives a preview of no files.
    if (list != nullptr && !list->holdsOnlyPlaceholder()) {
        input.entries = list->entries();
        input.encodingDisplay = list->encodingDisplay();
    }
    input.rule = rule();
    // Generations only grow, so each result can be matched against the newest request.
    const quint64 generation = ++m_generation;
    auto* preview = new filenames::TFilenamePreview(std::move(input), generation,
                                                    [this](std::shared_ptr<filenames::PreviewResult> result) {
                                                        // The callback may run on the preview's thread; the
                                                        // queued call moves showPreview onto this object's
                                                        // event loop, where the generation check runs.
                                                        QMetaObject::invokeMethod(
                                                            this, [this, result] { showPreview(result); },
                                                            Qt::QueuedConnection);
                                                    });
    // Each preview deletes itself when its thread ends, and the QPointers in m_preview and
    // m_running then become null.
    connect(preview, &QThread::finished, preview, &QObject::deleteLater);
    m_preview = preview;
    m_running.emplace_back(preview);
    preview->start();
}

void TFileNamesPanel::showPreview(std::shared_ptr<filenames::PreviewResult> result) {
    // Stale results are dropped: if generation 4 was started after 3, a late result from 3 is
    // ignored.
    if (!result || result->generation != m_generation) return;
    m_shown = result->generation;
    // The counts are read before the result is moved into the model.
    const qsizetype files = result->oldPaths.size();
    const qint64 changed = result->changed;
    m_model->setPreview(std::move(result));
    fitColumns();
    m_count->setText(QString::number(changed) + QLatin1Char('/') + QString::number(files));
    m_count->adjustSize();
}

void TFileNamesPanel::clearPlaceholders() {
    const QString find = m_find->text();
    const QString replace = m_replace->text();
    // Either language's placeholder, in either box, empties both boxes; the clearing emits
    // textChanged, which runs inputChanged.
    if (find == findPlaceholder() || find == QLatin1String("... find this ...") || replace == replacePlaceholder() ||
        replace == QLatin1String("... and replace it with this :)")) {
        m_find->clear();
        m_replace->clear();
    }
}

bool TFileNamesPanel::eventFilter(QObject* watched, QEvent* event) {
    // A resize of the tab page places every control again.
    if (watched == m_panel && event->type() == QEvent::Resize) placeControls();
    if ((watched == m_find || watched == m_replace) && event->type() == QEvent::MouseButtonPress) clearPlaceholders();
    // Both checks fall through to the base handler, so the events still reach their widgets.
    return QObject::eventFilter(watched, event);
}

} // namespace quorvex::ui
