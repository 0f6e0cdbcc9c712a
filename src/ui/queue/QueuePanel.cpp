/*
 * Runs the queue tab, a box of find/replace row pairs held by TQueueRows and shown by TQueueView,
 * with buttons that add, clear, save, load and CSV-import rows. At construction the rows' live
 * queue goes to the replace command, and the "dofronty" button is wired to append the main
 * editors' texts. The first time the tab is selected, five empty rows are added unless the queue
 * was already filled. Bulk row changes run inside SuspendedDrawing so the view redraws once at the
 * end, and placeControls sizes everything from the group's current size.
 */
#include "ui/queue/QueuePanel.h"

#include "core/Printable.h"
#include "settings/QueueFile.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/queue/QueueRows.h"
#include "ui/queue/QueueView.h"
#include "ui/widgets/ControlNames.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"
#include "ui/window/ReplaceCommand.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

// kStartRows is the number of empty rows on a first visit and after clearing; the other constants
// are pixel positions within the tab group.
constexpr int kStartRows = 5;
constexpr int kBoxLeft = 3;
constexpr int kTitleTop = 16;
constexpr int kBoxTop = 34;
constexpr int kButtonHeight = 25;

// A null hint leaves the button without a tooltip, as for Button15.
QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = named(new QPushButton(u8(caption), parent), name);
    if (hint != nullptr) b->setToolTip(u8(hint));
    return b;
}

// Drawing of the box is held back while many rows change at once.
class SuspendedDrawing {
public:
    // The earlier updatesEnabled state is kept and restored, so a nested hold gives back false
    // rather than turning drawing on while an outer hold still runs.
    explicit SuspendedDrawing(QWidget* w) : m_widget(w), m_was(w->updatesEnabled()) { w->setUpdatesEnabled(false); }
    ~SuspendedDrawing() { m_widget->setUpdatesEnabled(m_was); }
    SuspendedDrawing(const SuspendedDrawing&) = delete;
    SuspendedDrawing& operator=(const SuspendedDrawing&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

} // namespace

// m_rows must exist before buildControls, because TQueueView is built on *m_rows.
TQueuePanel::TQueuePanel(TForm1& window) : QObject(&window), m_window(window) {
    m_group = window.tabGroup(TForm1::QueueTab);
    m_rows = new TQueueRows;
    buildControls(m_group);
    // The rows live as long as the box that shows them, so that no editor of the box can outlive them.
    m_rows->setParent(m_view);
    // When the window has no replace command, the live queue is not handed over.
    if (TReplaceCommand* command = window.replaceCommand()) command->setQueue(m_rows->live());
    connect(&window, &TForm1::tabSelected, this, [this](int tab) {
        if (tab == TForm1::QueueTab) ensureRows();
    });
    // The connection is made only if the window holds a push button with that object name.
    if (auto* dofronty = window.findChild<QPushButton*>(QStringLiteral("dofronty")))
        connect(dofronty, &QPushButton::clicked, this, &TQueuePanel::addToQueue);
    placeControls();
}

TQueuePanel::~TQueuePanel() = default;

void TQueuePanel::buildControls(QWidget* group) {
    m_findTitle = named(new QLabel(u8("CO ZMĚNIT"), group), "fronta_co");
    m_replaceTitle = named(new QLabel(u8("NA CO ZMĚNIT"), group), "fronta_naco");
    for (QLabel* title : {m_findTitle, m_replaceTitle}) title->setAlignment(Qt::AlignCenter);
    m_view = new TQueueView(*m_rows, group);

    m_add = button(group, "Button25", "přidej úkon", "Přidá další pole pro nahrazovací úkon na konec fronty");
    m_clear = button(group, "Button2", "vymaž vše", "Vyprázdní všechna pole ve frontě");
    m_save = button(group, "Button17", "ulož",
                    "Uloží vše co je ve frontě do souboru [all users]\\[documents]\\qxs_fronta.dat");
    m_load = button(group, "Button21", "nahraj",
                    "Načte uložený obsah fronty ze souboru  [all users]\\[documents]\\qxs_fronta.dat");
    m_import = button(group, "Button26", "import CSV",
                      "Importuje obsah fronty ze souboru CSV (oddělený středníkem). Ten musí obsahovat přesně dva "
                      "sloupce.");
    m_start = button(group, "Button15", "&Proveď všechna nahrazení", nullptr);

    connect(m_add, &QPushButton::clicked, this, &TQueuePanel::addRow);
    connect(m_clear, &QPushButton::clicked, this, &TQueuePanel::clearQueue);
    connect(m_save, &QPushButton::clicked, this, &TQueuePanel::saveQueueFile);
    connect(m_load, &QPushButton::clicked, this, &TQueuePanel::loadQueueFile);
    connect(m_import, &QPushButton::clicked, this, &TQueuePanel::importCsvAsked);
    // Button15 starts the run through the start command, which connects it by name.
}

std::shared_ptr<const engine::LiveQueue> TQueuePanel::liveQueue() const { return m_rows->live(); }

int TQueuePanel::rowCount() const { return m_rows->count(); }

StyledText TQueuePanel::findText(int n) const { return m_rows->at(n).find; }

StyledText TQueuePanel::replaceText(int n) const { return m_rows->at(n).replace; }

void TQueuePanel::appendRows(int count) {
    SuspendedDrawing hold(m_view);
    m_rows->appendEmpty(count);
}

// This runs only once, on the first selection of the tab; rows are added only when m_queueFilled
// is not set.
void TQueuePanel::ensureRows() {
    if (m_visited) return;
    m_visited = true;
    if (!m_queueFilled) appendRows(kStartRows);
}

// The new row is scrolled into view and its find editor focused, if the view returns one.
void TQueuePanel::addRow() {
    m_rows->appendEmpty();
    const int n = m_rows->count() - 1;
    m_view->scrollToRow(n);
    if (TQueueEdit* find = m_view->findEditor(n)) find->setFocus();
}

// The inner scope ends the hold before logging, so the view redraws with the five empty rows
// first.
void TQueuePanel::clearQueue() {
    {
        SuspendedDrawing hold(m_view);
        QList<settings::QueueRow> rows(kStartRows);
        m_rows->assign(std::move(rows));
        m_view->scrollToTop();
    }
    zapis_log_locale(u8("Fronta byla vymazána"), QStringLiteral("The queue has been cleared"), true);
}

// Example: row 0 filled and rows 1 to 4 empty gives target 1; all rows empty gives 0; a filled
// last row leaves -1, and a row is appended.
void TQueuePanel::addToQueue() {
    // The target is the first row of the trailing block of empty rows; a row with text in either
    // editor ends the walk.
    int target = -1;
    for (int n = m_rows->count() - 1; n >= 0; --n) {
        const settings::QueueRow& row = m_rows->at(n);
        if (!row.find.text.isEmpty() || !row.replace.text.isEmpty()) break;
        target = n;
    }
    if (target < 0) {
        m_rows->appendEmpty();
        target = m_rows->count() - 1;
    }
    // The find side keeps memo1's styled text, while the replace side takes only memo2's plain
    // text.
    m_rows->set(target, {m_window.memo1()->styledText(), StyledText::plain(m_window.memo2()->toPlainText())});
    zapis_log_locale(u8("přidáno na konec fronty"), QStringLiteral("added to queue"), true);
}

// On failure an error dialog is shown and logged, the reason is logged only when non-empty, and
// false is returned.
bool TQueuePanel::saveQueueFile() {
    zapis_log_locale(u8("ukládám frontu..."), QStringLiteral("Saving queue..."), true);
    const QString path = settings::queueFilePath();
    QString reason;
    if (!settings::writeQueueFile(path, m_rows->all(), &reason)) {
        const QString shown = printable(path);
        const QString text = englishActive() ? QStringLiteral("Failed to save ") + shown + QLatin1Char('.')
                                             : u8("Nepovedlo se uložit ") + shown +
                                                   u8(", asi nemáte dostatečná práva.");
        MyDialog(QStringLiteral("Quorvex"), text, 0, {QStringLiteral("OK")}, DlgType::Error, mbOK, &m_window);
        zapis_log(u8("frontu se nepodařilo uložit"), true);
        if (!reason.isEmpty()) zapis_log(printable(reason), true);
        return false;
    }
    zapis_log_locale(u8("fronta byla uložena"), QStringLiteral("Queue saved"), false);
    return true;
}

// A missing file leaves the rows unchanged, but an unreadable or empty one clears them before
// returning false.
bool TQueuePanel::loadQueueFile() {
    const QString path = settings::queueFilePath();
    if (!QFileInfo::exists(path)) {
        zapis_log_locale(u8("nebyla nalezena uložená fronta"), QStringLiteral("No saved queue found"), true);
        return false;
    }
    zapis_log_locale(u8("nahrávám data do fronty..."), QStringLiteral("Loading queue..."), true);
    const settings::QueueFileRead read = settings::readQueueFile(path);
    SuspendedDrawing hold(m_view);
    if (!read.readable) {
        m_rows->clear();
        const QString shown = printable(path);
        zapis_log_locale(u8("soubor ") + shown + u8(" je prázdný, nebo se ho nepodařilo načíst"),
                         QStringLiteral("file ") + shown + QStringLiteral(" is empty or read error"), true);
        return false;
    }
    m_rows->assign(read.rows);
    m_view->scrollToTop();
    // Undecodable line indexes count from 0, so line + 1 gives the number from 1 in the log.
    zapis_log_locale(u8("fronta byla načtena"), QStringLiteral("Queue loaded"), false);
    // A damaged line keeps its place in the queue, with the field that cannot be read empty.
    for (const int line : read.undecodable)
        zapis_log_locale(u8("qxs_fronta.dat, řádek %1: text nelze dekódovat, pole fronty zůstalo prázdné").arg(line + 1),
                         QStringLiteral("qxs_fronta.dat, line %1: the text cannot be decoded, the queue field was left empty")
                             .arg(line + 1),
                         true);
    return true;
}

// The old rows are cleared and repainted before the file is read, so any failure leaves an empty
// queue.
bool TQueuePanel::importCsv(const QString& path) {
    const QString shown = printable(path);
    zapis_log_locale(u8("Importuji frontu z ") + shown + QStringLiteral("..."),
                     QStringLiteral("Importing queue from ") + shown + QStringLiteral("..."), true);
    if (m_rows->count() > 0) {
        {
            SuspendedDrawing hold(m_view);
            m_rows->clear();
        }
        m_view->repaint();
    }
    const std::optional<QStringList> lines = settings::readCsvLines(path);
    if (!lines) {
        zapis_log_locale(u8("chyba při importu, CSV soubor nelze číst"), QStringLiteral("error, read access denied of CSV"),
                         true);
        return false;
    }
    // When stoppedAt is set, the rows read before the stop are still put in the queue, and the
    // method returns false.
    settings::CsvImport import = settings::queueRowsFromCsv(*lines);
    {
        SuspendedDrawing hold(m_view);
        // The count is taken before import.rows is moved away.
        const int count = static_cast<int>(import.rows.size());
        m_rows->assign(std::move(import.rows));
        if (import.stoppedAt) {
            zapis_log_locale(u8("chyba při importu, použijte CSV oddělený středníkem a obsahující 2 sloupce"),
                             QStringLiteral("error, use CSV with semicolons with two columns"), true);
            return false;
        }
        m_view->scrollToTop();
        zapis_log_locale(u8("importováno ") + QString::number(count) + u8(" řádek fronty"),
                         QStringLiteral("imported ") + QString::number(count) + QStringLiteral(" lines of queue"), true);
    }
    return true;
}

// A cancelled dialog or empty selection does nothing; the chosen path gets native separators
// before import.
void TQueuePanel::importCsvAsked() {
    QFileDialog dialog(&m_window);
    dialog.setObjectName(QStringLiteral("OpenDialog_csv"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("CSV (*.csv)"), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    importCsv(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void TQueuePanel::languageSwitched() { m_view->languageSwitched(); }

void TQueuePanel::placeControls() {
    const int groupWidth = m_group->width();
    const int groupHeight = m_group->height();
    // The box is as wide as the window minus 22 or the group minus both margins, whichever is
    // smaller, and never below 0.
    const int boxWidth = std::max(0, std::min(m_window.width() - 22, groupWidth - 2 * kBoxLeft));
    m_view->setGeometry(kBoxLeft, kBoxTop, boxWidth, std::max(0, groupHeight - 95));
    m_view->relayout();

    // The column titles centred over a quarter and three quarters of the box.
    for (const auto& [title, centre] : {std::pair{m_findTitle, boxWidth / 4.0}, std::pair{m_replaceTitle, boxWidth * 3 / 4.0}}) {
        const int w = title->sizeHint().width() + 8;
        title->setGeometry(kBoxLeft + static_cast<int>(centre) - w / 2, kTitleTop, w, 16);
    }

    // The buttons as wide as their captions (English ones are longer), so that the row fits
    // beside "Proveď všechna nahrazení" down to the smallest window.
    const int buttonsTop = groupHeight - 43;
    int left = kBoxLeft;
    // The buttons run left to right with 4 pixels between them, each at least 50 wide.
    for (QPushButton* b : {m_add, m_clear, m_save, m_load, m_import}) {
        const int w = std::max(50, b->sizeHint().width());
        b->setGeometry(left, buttonsTop, w, kButtonHeight);
        left += w + 4;
    }
    const int startWidth = std::max(150, m_start->sizeHint().width());
    // The start button lines up with the box's right edge but stays at least 4 pixels right of the
    // last button. Example: box 600 and start 150 gives 453, but with left at 480 it moves to 484.
    m_start->setGeometry(std::max(left + 4, kBoxLeft + boxWidth - startWidth), buttonsTop, startWidth, kButtonHeight);
}

} // namespace quorvex::ui
