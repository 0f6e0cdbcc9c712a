/*
 * Edits the upload settings and stores them in the config file: the client path, the session name
 * and a two-column table that maps local folders to remote folders. Stored values arrive one key
 * at a time through applyStored. The upload window reads them back through clientPath, session and
 * folderMap. The table never drops below one row, because setFolderMap, removeRow and removeAll
 * all leave a blank row in place of an empty table. Saving checks the rows, may offer to fix
 * slashes in remote paths, writes everything and closes the dialog. The table can also be exported
 * to or imported from a CSV file.
 */
#include "ui/upload/TFormUploadSettings.h"

#include "core/Printable.h"
#include "platform/DataFolder.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/language/LanguageSwitch.h"
#include "ui/log/LogView.h"
#include "ui/widgets/ControlNames.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quorvex::ui {

using controls::named;
using controls::u8;
using settings::trimBlanks;

namespace {

constexpr int kClientWidth = 456;
constexpr int kClientHeight = 442;
constexpr int kMinHeight = 450;

// Picks where the client file dialog opens. An existing file in the field comes first, then a
// WinSCP folder under the ProgramFiles(x86) or ProgramFiles environment variable, then the wine
// prefix folders, and last /usr/bin.
QString startFolderForClient(const QString& current) {
    const QFileInfo info(trimBlanks(current));
    // The path is trimmed before the test, so a field holding only blanks falls through to the
    // folder search.
    if (!trimBlanks(current).isEmpty() && info.isFile()) return info.absoluteFilePath();
    for (const char* variable : {"ProgramFiles(x86)", "ProgramFiles"}) {
        const QString base = qEnvironmentVariable(variable);
        if (!base.isEmpty() && QFileInfo(QDir(base).filePath(QStringLiteral("WinSCP"))).isDir())
            return QDir(base).filePath(QStringLiteral("WinSCP"));
    }
    // Where wine keeps Windows programs, then where lftp lives.
    for (const QString& folder : {QDir::home().filePath(QStringLiteral(".wine/drive_c/Program Files (x86)/WinSCP")),
                                  QDir::home().filePath(QStringLiteral(".wine/drive_c/Program Files/WinSCP"))})
        if (QFileInfo(folder).isDir()) return folder;
    return QStringLiteral("/usr/bin");
}

} // namespace

TForm_upload_settings::TForm_upload_settings(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_upload_settings"));
    setWindowTitle(u8("Nastavení pro upload"));
    setModal(true);
    resize(kClientWidth, kClientHeight);
    // The minimum height of 450 is above the initial 442, so the dialog opens 450 pixels tall.
    setMinimumSize(kClientWidth, kMinHeight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(named(new QLabel(u8("Cesta k WinSCP"), this), "Label1"));
    auto* pathRow = new QHBoxLayout;
    m_winscpDir = named(new QLineEdit(this), "winscp_dir");
    // The filter catches double-clicks on the path field and opens the file dialog instead (see
    // eventFilter).
    m_winscpDir->installEventFilter(this);
    auto* browse = named(new QPushButton(QStringLiteral("..."), this), "Button4");
    browse->setFixedWidth(32);
    pathRow->addWidget(m_winscpDir);
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);
    layout->addWidget(named(new QLabel(u8("Název WinSCP session"), this), "Label2"));
    m_session = named(new QLineEdit(this), "winscp_session");
    layout->addWidget(m_session);

    // One row of two columns to start: column 0 is the local folder and column 1 the remote
    // folder.
    m_grid = named(new QTableWidget(1, 2, this), "sg_winscp_path");
    m_grid->verticalHeader()->hide();
    // Fixed sections leave all column widths to fitColumns.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Double-click is left out of the edit triggers because pickLocalFolder handles it on the
    // local column.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_grid->setTabKeyNavigation(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    auto* save = named(new QPushButton(u8("&Uložit"), this), "Button1");
    auto* add = named(new QPushButton(QStringLiteral("+"), this), "btn_add");
    auto* del = named(new QPushButton(QStringLiteral("-"), this), "btn_del");
    add->setFixedWidth(32);
    del->setFixedWidth(32);
    bottom->addWidget(save);
    bottom->addStretch();
    bottom->addWidget(add);
    bottom->addWidget(del);
    layout->addLayout(bottom);

    m_menu = named(new QMenu(this), "PopupMenu1");
    m_addEntry = named(m_menu->addAction(u8("Přidej řádek")), "pop_add_row");
    m_removeEntry = named(m_menu->addAction(u8("Odeber řádek")), "pop_remove_row");
    m_removeAllEntry = named(m_menu->addAction(u8("Odeber vše")), "pop_remove_all");
    m_menu->addSeparator();
    m_exportEntry = named(m_menu->addAction(QStringLiteral("Export")), "pop_export");
    m_importEntry = named(m_menu->addAction(QStringLiteral("Import")), "pop_import");

    connect(browse, &QPushButton::clicked, this, &TForm_upload_settings::browseClient);
    connect(save, &QPushButton::clicked, this, &TForm_upload_settings::save);
    connect(add, &QPushButton::clicked, this, &TForm_upload_settings::addRow);
    connect(del, &QPushButton::clicked, this, &TForm_upload_settings::removeRow);
    connect(m_addEntry, &QAction::triggered, this, &TForm_upload_settings::addRow);
    connect(m_removeEntry, &QAction::triggered, this, &TForm_upload_settings::removeRow);
    connect(m_removeAllEntry, &QAction::triggered, this, &TForm_upload_settings::removeAll);
    connect(m_exportEntry, &QAction::triggered, this, &TForm_upload_settings::exportCsv);
    connect(m_importEntry, &QAction::triggered, this, &TForm_upload_settings::importCsv);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TForm_upload_settings::pickLocalFolder);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        prepareMenu();
        m_menu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // A new dialog starts with one blank row until stored values or an import replace it.
    setFolderMap({upload::FolderRow{}});
    applyAccessibleTexts({this}, englishActive());
}

// ---- values ----

QString TForm_upload_settings::clientPath() const { return m_winscpDir->text(); }
QString TForm_upload_settings::session() const { return m_session->text(); }

// A cell without an item reads as an empty string.
QString TForm_upload_settings::cell(int row, int column) const {
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

// Items are created on demand, because setRowCount adds rows whose cells have no items.
void TForm_upload_settings::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item) m_grid->setItem(row, column, item = new QTableWidgetItem);
    item->setText(text);
}

// Every row goes into the map in table order, blank rows included.
upload::FolderMap TForm_upload_settings::folderMap() const {
    upload::FolderMap rows;
    for (int r = 0; r < m_grid->rowCount(); ++r) rows.append({cell(r, 0), cell(r, 1)});
    return rows;
}

void TForm_upload_settings::setFolderMap(const upload::FolderMap& rows) {
    // An empty map is shown as one blank row, keeping the one-row minimum.
    const upload::FolderMap shown = rows.isEmpty() ? upload::FolderMap{upload::FolderRow{}} : rows;
    m_grid->setRowCount(int(shown.size()));
    for (int r = 0; r < shown.size(); ++r) {
        setCell(r, 0, shown[r].local);
        setCell(r, 1, shown[r].remote);
    }
}

// Unknown keys are ignored. A damaged stored map is logged, but whatever rows it decoded are still
// shown.
void TForm_upload_settings::applyStored(const QString& key, const QString& value) {
    if (key == QLatin1String("winscp_dir")) {
        m_winscpDir->setText(value);
    } else if (key == QLatin1String("winscp_session")) {
        m_session->setText(value);
    } else if (key == QLatin1String("winscp_paths")) {
        const upload::StoredMap map = upload::decodeFolderMap(value);
        if (map.damaged) zapis_log_locale(upload::damagedMapLogText(), true);
        setFolderMap(map.rows);
    }
}

// ---- rows ----

void TForm_upload_settings::addRow() {
    // The new row gets empty items in both cells and becomes current, so typing goes straight into
    // it.
    const int row = m_grid->rowCount();
    m_grid->setRowCount(row + 1);
    setCell(row, 0, QString());
    setCell(row, 1, QString());
    m_grid->setCurrentCell(row, 0);
}

// With no current row nothing happens. The last remaining row is emptied instead of removed.
void TForm_upload_settings::removeRow() {
    const int row = m_grid->currentRow();
    if (row < 0) return;
    if (m_grid->rowCount() == 1) {
        setCell(0, 0, QString());
        setCell(0, 1, QString());
    } else {
        m_grid->removeRow(row);
    }
}

void TForm_upload_settings::removeAll() { setFolderMap({upload::FolderRow{}}); }

// Remove, remove-all and export are enabled only with a current row and at least two rows, so a
// single row disables all three. Add and import are always enabled.
void TForm_upload_settings::prepareMenu() {
    const bool several = m_grid->currentRow() >= 0 && m_grid->rowCount() >= 2;
    for (QAction* entry : {m_removeEntry, m_exportEntry, m_removeAllEntry}) entry->setEnabled(several);
    m_addEntry->setEnabled(true);
    m_importEntry->setEnabled(true);
}

// ---- the save ----

bool TForm_upload_settings::save() {
    upload::FolderMap grid = folderMap();
    if (const auto bad = upload::firstUnstorableRow(grid)) {
        showMsgLocale(upload::unstorableRowMessage(*bad));
        // The first bad row becomes current so the user sees which one to correct.
        m_grid->setCurrentCell(*bad, 0);
        return false;
    }
    // rowsToSave calls the lambda only when it needs the user's answer. The lambda shows a
    // three-button question in the active language, and an empty result means the save stops.
    const auto saved = upload::rowsToSave(grid, [this] {
        return MyDialog(pickText({u8("Opravit cesty"), QStringLiteral("Fix paths")}),
                        pickText({u8("Přejete si opravit lomítka v cílových cestách?"),
                                  QStringLiteral("Do you want to fix slashes in the target paths?")}),
                        140,
                        englishActive() ? QStringList{QStringLiteral("Fix"), QStringLiteral("Keep"), QStringLiteral("Abort")}
                                        : QStringList{u8("Opravit"), u8("Nechat"), u8("Přerušit")},
                        DlgType::Confirmation, mbYes | mbNo | mbAbort, this, 3);
    });
    if (!saved) return false;
    // Any remote path in grid that now differs from its table cell is copied back into the table.
    for (int r = 0; r < grid.size(); ++r)
        if (cell(r, 1) != grid[r].remote) setCell(r, 1, grid[r].remote);
    QList<QPair<QString, QString>> pairs;
    // What is written comes from the rows rowsToSave returned, not from the table.
    for (const upload::FolderRow& row : *saved) pairs.append({row.local, row.remote});
    if (!platform::ensureDataFolder()) return false;
    if (!settings::writeUploadSettings(settings::configPath(), pairs, clientPath(), session())) return false;
    zapis_log_locale(upload::savedLogText(), true);
    accept();
    return true;
}

// ---- the exchange file ----

bool TForm_upload_settings::exportTo(const QString& path) {
    QFile file(path);
    // An existing file is truncated. A failed open or write shows the file's error text, the same
    // in both languages, and returns false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(upload::folderMapCsv(folderMap())) < 0) {
        showMsgLocale(file.errorString(), file.errorString());
        return false;
    }
    file.close();
    zapis_log_locale(upload::exportedLogText(printable(path)), true);
    return true;
}

// A successful read replaces the whole table, and an import with no rows leaves one blank row. The
// number of rows taken is logged.
bool TForm_upload_settings::importFrom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMsgLocale(u8("Soubor nelze přečíst: ") + path + QStringLiteral("\n") + file.errorString(),
                      QStringLiteral("The file cannot be read: ") + path + QStringLiteral("\n") + file.errorString());
        return false;
    }
    const upload::ImportedMap map = upload::parseFolderMapCsv(file.readAll());
    setFolderMap(map.rows);
    zapis_log_locale(upload::importedLogText(map.taken), true);
    return true;
}

// The save dialog opens in the data folder, and "csv" is appended when the chosen name has no
// suffix.
void TForm_upload_settings::exportCsv() {
    QFileDialog dialog(this, QString(), platform::dataFolder(),
                       QStringLiteral("CSV (*.csv);;Text files (*.txt);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    exportTo(dialog.selectedFiles().constFirst());
}

void TForm_upload_settings::importCsv() {
    const QString path = QFileDialog::getOpenFileName(this, QString(), platform::dataFolder(),
                                                      QStringLiteral("CSV (*.csv);;Text files (*.txt);;All files (*)"));
    // A cancelled dialog returns an empty path, and then nothing is imported.
    if (!path.isEmpty()) importFrom(path);
}

// ---- dialogs ----

void TForm_upload_settings::browseClient() {
    QFileDialog dialog(this, QString(), QString(),
                       u8("WinSCP a lftp (WinSCP*.exe WinSCP*.com lftp);;EXE soubory (*.exe);;Všechny soubory (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString start = startFolderForClient(m_winscpDir->text());
    // When the start point is a file, the dialog opens in its folder with that file preselected.
    if (QFileInfo(start).isFile()) {
        dialog.setDirectory(QFileInfo(start).absolutePath());
        dialog.selectFile(start);
    } else {
        dialog.setDirectory(start);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_winscpDir->setText(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

// Only double-clicks in the local column (0) open the folder picker. The picker starts at the
// cell's folder if it exists. The chosen folder is stored with a trailing slash, so "/home/u/site"
// becomes "/home/u/site/".
void TForm_upload_settings::pickLocalFolder(int row, int column) {
    if (row < 0 || column != 0) return;
    const QString current = trimBlanks(cell(row, 0));
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), start);
    if (folder.isEmpty()) return;
    setCell(row, 0, folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// ---- look ----

void TForm_upload_settings::showEvent(QShowEvent* event) {
    // The header labels are set in the active language at each showing, so a language change
    // appears the next time the dialog opens.
    m_grid->setHorizontalHeaderLabels(englishActive()
                                          ? QStringList{QStringLiteral("Local directory"), QStringLiteral("Remote directory")}
                                          : QStringList{u8("Lokální adresář"), u8("Cílový adresář")});
    fitColumns();
    QDialog::showEvent(event);
}

void TForm_upload_settings::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitColumns();
}

void TForm_upload_settings::fitColumns() {
    // Each column gets half the viewport width minus one pixel. Example: a viewport of 431 gives
    // qRound(215.5) - 1 = 215 per column, 430 in total, so the columns fit inside the viewport.
    const int half = qRound(m_grid->viewport()->width() / 2.0) - 1;
    m_grid->setColumnWidth(0, half);
    m_grid->setColumnWidth(1, half);
}

// Returning true consumes the double-click, so the line edit does not also act on it.
bool TForm_upload_settings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_winscpDir && event->type() == QEvent::MouseButtonDblClick) {
        browseClient();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorvex::ui
