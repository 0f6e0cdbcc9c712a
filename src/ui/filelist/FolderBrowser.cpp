/*
 * Builds the folder browser frame: a drive box, a folder list drawn as the path down to the
 * current folder followed by its sub-folders, a file list filtered by an editable mask, and
 * buttons that only emit signals for the owner to act on. Every change of folder goes through
 * setFolder, which picks the drive row, refills both lists and points the watcher at the new
 * folder. refresh re-reads the same folder when the watcher fires or the window is activated,
 * keeping marks and scroll. fillDrives has to run before the first setFolder, since the drive
 * match searches its rows.
 */
#include "ui/filelist/FolderBrowser.h"

#include "filelist/FolderWalk.h"
#include "ui/widgets/ControlNames.h"
#include "platform/UserFolders.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

QPushButton* makeButton(const char* caption, const char* hint, const char* name, QWidget* parent) {
    auto* button = named(new QPushButton(u8(caption), parent), name);
    if (hint != nullptr) button->setToolTip(u8(hint));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Gives an absolute, cleaned path with native separators and no trailing separator:
// "/home/u/../x/" becomes "/home/x". The size check keeps a lone "/" intact, so the root stays a
// usable folder.
QString cleanFolder(const QString& folder) {
    QString clean = QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
    const QChar sep = QDir::separator();
    while (clean.size() > 1 && clean.endsWith(sep)) clean.chop(1);
    return clean;
}

constexpr int kRowHeight = 22;

} // namespace

TFolderBrowser::TFolderBrowser(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel2"));
    setFrameShape(QFrame::NoFrame);

    m_drives = named(new QComboBox(this), "disky");
    m_folders = named(new QListWidget(this), "adresare");
    m_files = named(new QListWidget(this), "soubory");
    // Several files can be marked at once and dragged out; DragOnly means nothing can be dropped
    // onto this list.
    m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setDragEnabled(true);
    m_files->setDragDropMode(QAbstractItemView::DragOnly);
    m_fileCount = named(new QLabel(QStringLiteral("0"), this), "pocet2");
    m_fileCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* maskLabel = named(new QLabel(QStringLiteral("mask:"), this), "Label_maska");
    maskLabel->setToolTip(u8("maska ve tvaru *.x;*.y;*.z ..."));
    m_maskBox = named(new QComboBox(this), "maska");
    m_maskBox->setEditable(true);
    // NoInsert: a typed mask is used but never added to the drop-down; the empty last item lets
    // the user pick an empty mask.
    m_maskBox->setInsertPolicy(QComboBox::NoInsert);
    m_maskBox->addItems({QStringLiteral("*.*"), QStringLiteral("*.htm*"), QStringLiteral("*.php"), QStringLiteral("*.jsp"),
                         QStringLiteral("*.txt"), QStringLiteral("*.docx;*.xlsx"), QStringLiteral("*.htm*;*.php"),
                         QStringLiteral("*.htm*;*.php;*.jsp;*.txt;*.dat"), QString()});
    m_maskBox->setCurrentIndex(0);
    m_maskBox->setToolTip(m_maskBox->currentText());
    m_maskBox->setMinimumWidth(90);
    // A long volume name must not widen the browser beyond the room the window gives it.
    m_drives->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_drives->setMinimumContentsLength(6);
    // A few rows of each list stay visible however low the window is.
    for (QListWidget* list : {m_folders, m_files}) list->setMinimumHeight(4 * list->fontMetrics().height() + 2 * list->frameWidth());

    m_close = named(new QToolButton(this), "SpeedButton1");
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(kRowHeight, kRowHeight);

    m_addMarked = makeButton("<--označené", "vybere všechny označené soubory", "Button1", this);
    m_addShown = makeButton("<--všechny", "vybere všechny aktuálně zobrazené soubory", "Button4", this);
    m_addRecursive = makeButton("<--vč.podsložek", "všechny soubory ležící ve složce a jejích podsložkách", "Button20", this);
    m_jump = makeButton("plocha", nullptr, "cweb", this);
    m_addMarked->setEnabled(false);

    // The jump button: the desktop when the user has one, else the documents, else nothing.
    m_jumpFolder = platform::desktopFolder();
    if (m_jumpFolder.isEmpty()) {
        m_jumpFolder = platform::documentsFolder();
        m_jump->setText(u8("dokumenty"));
    }
    // With neither folder known the button is hidden rather than left pointing at an empty path.
    m_jump->setVisible(!m_jumpFolder.isEmpty());

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(m_drives, 1);
    top->addWidget(maskLabel);
    top->addWidget(m_maskBox, 1);
    top->addWidget(m_close);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(4);
    lists->addWidget(m_folders, 1);
    lists->addWidget(m_files, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(3);
    for (QPushButton* b : {m_addMarked, m_addShown, m_addRecursive, m_jump}) {
        b->setFixedHeight(kRowHeight);
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    bottom->addWidget(m_fileCount);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 2);
    column->setSpacing(3);
    column->addLayout(top);
    column->addLayout(lists, 1);
    column->addLayout(bottom);
    for (QWidget* w : {static_cast<QWidget*>(m_drives), static_cast<QWidget*>(m_maskBox)}) w->setFixedHeight(kRowHeight);

    // activated fires only on the user's choice, so setFolder's own setCurrentIndex does not call
    // back into onDriveChosen.
    connect(m_drives, &QComboBox::activated, this, &TFolderBrowser::onDriveChosen);
    connect(m_folders, &QListWidget::itemActivated, this, &TFolderBrowser::onFolderActivated);
    connect(m_files, &QListWidget::itemSelectionChanged, this, &TFolderBrowser::updateMarkedButton);
    connect(m_files, &QListWidget::itemDoubleClicked, this, [this] { Q_EMIT addMarkedRequested(); });
    // Each edit of the mask text, typed or picked from the list, rebuilds the parsed mask and
    // refills the file list at once.
    connect(m_maskBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_mask = filelist::NameMask(text);
        m_maskBox->setToolTip(text);
        fillFiles();
    });
    connect(m_addMarked, &QPushButton::clicked, this, &TFolderBrowser::addMarkedRequested);
    connect(m_addShown, &QPushButton::clicked, this, &TFolderBrowser::addShownRequested);
    connect(m_addRecursive, &QPushButton::clicked, this, &TFolderBrowser::addRecursiveRequested);
    connect(m_close, &QToolButton::clicked, this, &TFolderBrowser::closeRequested);
    connect(m_jump, &QPushButton::clicked, this, [this] { setFolder(m_jumpFolder); });

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });

    fillDrives();
    if (!setFolder(QDir::currentPath())) setFolder(QDir::homePath());
}

// Runs refresh only while visible, so a hidden browser does no disk work on each activation; the
// event always goes on to QFrame.
bool TFolderBrowser::event(QEvent* event) {
    // Files may have come and gone while the user was in another program.
    if (event->type() == QEvent::WindowActivate && isVisible()) refresh();
    return QFrame::event(event);
}

// Keeps exactly one watched path; when that is already m_folder nothing is removed or added, so
// frequent refreshes do not churn the watcher.
void TFolderBrowser::watchFolder() {
    const QStringList watched = m_watcher->directories();
    if (watched == QStringList{m_folder}) return;
    if (!watched.isEmpty()) m_watcher->removePaths(watched);
    m_watcher->addPath(m_folder);
}

// Walks up until a folder exists: with "/a/b/c" gone but "/a/b" present, folder becomes "/a/b" and
// setFolder takes over, since it refills both lists itself. The loop stops at the top, where
// absolutePath gives back the same path. When setFolder refuses the parent, the current folder is
// simply relisted.
void TFolderBrowser::refresh() {
    QString folder = m_folder;
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder || up.isEmpty()) break;
        folder = cleanFolder(up);
    }
    if (folder != m_folder) {
        if (setFolder(folder)) return;
    }
    // Marks are kept by file name and the scroll position by value, because the refill below
    // clears both.
    const QStringList marked = markedNames();
    const int scroll = m_files->verticalScrollBar() ? m_files->verticalScrollBar()->value() : 0;
    fillFolders();
    fillFiles();
    for (int i = 0; i < m_files->count(); ++i)
        if (marked.contains(m_files->item(i)->text())) m_files->item(i)->setSelected(true);
    m_files->verticalScrollBar()->setValue(scroll);
    watchFolder();
}

QString TFolderBrowser::mask() const { return m_maskBox->currentText(); }

void TFolderBrowser::setMask(const QString& mask) { m_maskBox->setEditText(mask); }

// Needs a readable and executable folder, so that it can be both listed and entered; on refusal
// m_folder and both lists stay as they were.
bool TFolderBrowser::setFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
    m_folder = cleanFolder(folder);
    // The drive is the mounted volume with the longest root that holds the folder.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < m_drives->count(); ++i) {
        const QString root = m_drives->itemData(i).toString();
        // The root plus a separator is matched as a prefix, so root "/home" holds "/home/u" but
        // not "/homework"; with roots "/" and "/home" both holding "/home/u", the longer one wins.
        const bool holds = m_folder == root || m_folder.startsWith(root.endsWith(QDir::separator()) ? root : root + QDir::separator());
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best >= 0) m_drives->setCurrentIndex(best);
    fillFolders();
    fillFiles();
    watchFolder();
    return true;
}

// Only valid, ready volumes; the root file system moves to the front and stable_sort keeps the
// rest in the order QStorageInfo gave them. Each row's data is the native root path setFolder
// matches against; the caption adds the display name when it differs from the root path.
void TFolderBrowser::fillDrives() {
    QList<QStorageInfo> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) volumes.append(volume);
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const QStorageInfo& a, const QStorageInfo& b) { return a.isRoot() && !b.isRoot(); });
    m_drives->clear();
    for (const QStorageInfo& volume : volumes) {
        const QString root = QDir::toNativeSeparators(volume.rootPath());
        QString caption = root;
        const QString label = volume.displayName();
        if (!label.isEmpty() && label != volume.rootPath()) caption += QStringLiteral("  [") + label + QLatin1Char(']');
        m_drives->addItem(caption, root);
    }
}

// Choosing the row already changed the box; setting the old folder again moves it back to the
// drive that really holds m_folder.
void TFolderBrowser::onDriveChosen(int index) {
    const QString root = m_drives->itemData(index).toString();
    if (!setFolder(root)) {
        // A drive that cannot be read: stay where we are.
        setFolder(m_folder);
    }
}

// The folder tree as the path from the root down to the current folder, then its sub-folders.
void TFolderBrowser::fillFolders() {
    m_folders->clear();
    const QChar sep = QDir::separator();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Each row is indented two spaces per level and keeps its full path under Qt::UserRole, which
    // onFolderActivated reads.
    auto addRow = [this](const QString& caption, const QString& target, int depth, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' ')) + caption, m_folders);
        item->setData(Qt::UserRole, target);
        return item;
    };
    int depth = 0;
    QString path;
    // An absolute path starting with the separator gets a root row of its own, and split below
    // drops the empty part before it. For "/home/u" the rows are "/", "home" and "u" at depths 0,
    // 1 and 2, and the sub-folders then sit at depth 3.
    if (m_folder.startsWith(sep)) {
        path = sep;
        addRow(path, path, depth++, open);
    }
    for (const QString& part : m_folder.split(sep, Qt::SkipEmptyParts)) {
        path = path.isEmpty() ? part : filelist::joinPath(path, part);
        addRow(part, path, depth++, open);
    }
    if (QListWidgetItem* current = m_folders->item(m_folders->count() - 1)) {
        QFont bold = current->font();
        bold.setBold(true);
        current->setFont(bold);
        m_folders->setCurrentItem(current);
    }
    // Sub-folders come by name, case-insensitive and locale-aware, with the closed icon that tells
    // them from the path rows.
    const QFileInfoList subs =
        QDir(m_folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& sub : subs)
        addRow(sub.fileName(), filelist::joinPath(m_folder, sub.fileName()), depth, closed);
}

// Activating the current folder does nothing; a target that can no longer be opened only rebuilds
// the rows, so a vanished sub-folder disappears.
void TFolderBrowser::onFolderActivated(QListWidgetItem* item) {
    if (item == nullptr) return;
    const QString target = item->data(Qt::UserRole).toString();
    if (target != m_folder && !setFolder(target)) fillFolders(); // vanished or locked: show what is there
}

// While suspended, the refill is only recorded in m_filesStale and carried out by
// setFileListUpdates(true).
void TFolderBrowser::fillFiles() {
    if (m_filesSuspended) {
        m_filesStale = true;
        return;
    }
    m_files->clear();
    // Hidden and system files are fetched too; folderShows applies the mask and the hidden rule,
    // the same test shows() uses.
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    QStringList names;
    for (const QFileInfo& entry : entries)
        if (filelist::folderShows(entry, m_mask)) names.append(entry.fileName());
    m_files->addItems(names);
    m_fileCount->setText(QString::number(names.size()));
    updateMarkedButton();
}

// Redraw goes off together with the refill, and on resume a refill that was held back runs once.
void TFolderBrowser::setFileListUpdates(bool on) {
    m_files->setUpdatesEnabled(on);
    m_filesSuspended = !on;
    if (on && m_filesStale) {
        m_filesStale = false;
        fillFiles();
    }
}

QStringList TFolderBrowser::shownNames() const {
    QStringList names;
    for (int i = 0; i < m_files->count(); ++i) names.append(m_files->item(i)->text());
    return names;
}

QStringList TFolderBrowser::markedNames() const {
    QStringList names;
    for (int i = 0; i < m_files->count(); ++i)
        if (m_files->item(i)->isSelected()) names.append(m_files->item(i)->text());
    return names;
}

bool TFolderBrowser::shows(const QString& path) const { return filelist::folderShows(QFileInfo(path), m_mask); }

void TFolderBrowser::updateMarkedButton() { m_addMarked->setEnabled(!m_files->selectedItems().isEmpty()); }

} // namespace quorvex::ui
