// The working list's context menu `PopupMenu1`: its entries and the rules that set them when it
// opens.
#include "ui/filelist/FileListPanel.h"

#include "encoding/EncodingDetection.h"
#include "settings/ConfigFile.h"
#include "settings/ExtraSettings.h"
#include "ui/widgets/ControlNames.h"
#include "ui/log/ExternalViewers.h"
#include "ui/fileinfo/FileInfoView.h"
#include "ui/window/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QListWidget>
#include <QMenu>

namespace quorvex::ui {

using controls::u8;

namespace {

// One sort choice of the menu: its mode, its Czech caption (converted by u8) and the action's
// object name.
struct SortEntry {
    filelist::SortMode mode;
    const char* caption;
    const char* name;
};

// Menu order follows this table. The Unsorted entry starts checked.
constexpr SortEntry kSortEntries[] = {
    {filelist::SortMode::Alphabetical, "Řadit abecedně", "sort_alphabetical"},
    {filelist::SortMode::Date, "Řadit dle data", "sort_date"},
    {filelist::SortMode::Encoding, "Řadit dle kódování", "sort_encoding"},
    {filelist::SortMode::Extension, "Řadit dle přípon", "sort_extension"},
    {filelist::SortMode::Size, "Řadit dle velikosti", "sort_size"},
    {filelist::SortMode::Unsorted, "Neřadit", "sort_none"},
};

} // namespace

// Creates every menu action, so it has to run before prepareMenu, sortAction or openMenuAt use
// them.
void TFileListPanel::buildMenu() {
    // A child of the window, so that the language switch finds it by name.
    m_menu = new QMenu(&m_window);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    // The outside-program entries come first; they are shown only for an entry under the mouse.
    externalViewers().attachFileListMenu(m_menu);
    m_menu->addSeparator();

    // Each action is also added to the list widget, so its shortcut fires while the list has the
    // focus even with the menu closed.
    auto add = [this](const char* caption, const char* name, const QKeySequence& shortcut, auto slot) {
        QAction* action = m_menu->addAction(u8(caption));
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        // Shortcuts work while the list has the focus, like the menu that belongs to it.
        action->setShortcutContext(Qt::WidgetShortcut);
        m_list->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    // The exclusive group keeps exactly one sort mode checked. Each action's data carries its mode
    // as an int, which sortAction searches for.
    m_sortGroup = new QActionGroup(m_menu);
    m_sortGroup->setExclusive(true);
    for (const SortEntry& entry : kSortEntries) {
        QAction* action = m_menu->addAction(u8(entry.caption));
        action->setObjectName(QLatin1String(entry.name));
        action->setCheckable(true);
        action->setChecked(entry.mode == filelist::SortMode::Unsorted);
        action->setData(static_cast<int>(entry.mode));
        m_sortGroup->addAction(action);
        const filelist::SortMode mode = entry.mode;
        // The mode is copied into a local so the lambda captures a value rather than the loop's
        // reference.
        connect(action, &QAction::triggered, this, [this, mode] { setSortMode(mode); });
    }
    m_menu->addSeparator();
    m_removeMarkedAction = add("Vyjmout označené", "remove_marked", QKeySequence(), [this] { removeMarked(); });
    m_removeAllAction = add("Vyjmout vše", "remove_all", QKeySequence(), [this] { removeAll(); });
    m_reverseAction = add("Otočit výběr", "reverse_selection", QKeySequence(), [this] { reverseSelection(); });
    m_markAction = add("Označit maskou", "mark_by_mask", QKeySequence(), [this] { askMarkByMask(); });
    // Read from qx.cfg whenever the menu opens and written at once: the walks read it there too.
    m_gitIgnoreAction = add("Respektovat .gitignore", "respect_gitignore", QKeySequence(), [this](bool on) {
        settings::writeExtraBool(settings::configPath(), settings::kRespectGitIgnoreKey, on);
    });
    m_gitIgnoreAction->setCheckable(true);
    m_menu->addSeparator();
    // Statistics and the upload are tools of their own; the list only tells when they are asked
    // for. Export, import and editing the saved list are answered by the list itself.
    m_statisticsAction = add("Statistika", "statistics", QKeySequence(Qt::Key_F1), [this] { Q_EMIT statisticsRequested(); });
    // Export is requested only when the list has entries, whether it comes through the menu or the
    // shortcut.
    m_exportAction = add("Exportovat seznam", "export_list", QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        if (entryCount() > 0) Q_EMIT exportListRequested();
    });
    m_importAction = add("Importovat seznam", "import_list", QKeySequence(Qt::CTRL | Qt::Key_I), [this] { Q_EMIT importListRequested(); });
    m_editSavedAction = add("Upravit uložený seznam", "edit_saved_list", QKeySequence(), [this] { Q_EMIT editSavedListRequested(); });
    m_editSavedAction->setToolTip(u8("Upravit uložený seznam souborů v poznámkovém bloku."));
    m_uploadAction = add("Upload označených", "upload_marked", QKeySequence(Qt::CTRL | Qt::Key_U), [this] {
        // The upload says "mark the files first" itself when nothing is marked.
        Q_EMIT uploadMarkedRequested(markedPaths());
    });
    m_menu->addSeparator();
    m_findAction = add("Vyhledat", "find", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { find(); });
    m_findNextAction = add("Vyhledat další", "find_next", QKeySequence(), [this] { findNext(); });
    m_findNextAction->setEnabled(false);
    m_menu->addSeparator();
    m_zoomInAction = add("Zoom +", "zoom_plus", QKeySequence(), [this] { zoomIn(); });
    m_zoomOutAction = add("Zoom -", "zoom_minus", QKeySequence(), [this] { zoomOut(); });
    m_zoomResetAction = add("Zoom reset", "zoom_reset", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { zoomReset(); });

    // The request signals are routed back into the panel's own handlers, and statistics and file
    // information go to FileInfoView's functions.
    connect(this, &TFileListPanel::exportListRequested, this, &TFileListPanel::exportList);
    connect(this, &TFileListPanel::importListRequested, this, &TFileListPanel::importList);
    connect(this, &TFileListPanel::editSavedListRequested, this, &TFileListPanel::editSavedList);
    connect(this, &TFileListPanel::statisticsRequested, this, [this] { showListStatistics(&m_window, runPaths()); });
    connect(this, &TFileListPanel::fileInformationRequested, this, [](const QString& path) { showFileInformation(path); });

    // The target set by openMenuAt is passed on each time the menu is about to show.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { prepareMenu(m_menuTarget); });
}

// Linear search over the group. Returns nullptr when no action carries the mode.
QAction* TFileListPanel::sortAction(filelist::SortMode mode) const {
    for (QAction* action : m_sortGroup->actions())
        if (action->data().toInt() == static_cast<int>(mode)) return action;
    return nullptr;
}

void TFileListPanel::prepareMenu(const QString& target) {
    clearPlaceholder();
    externalViewers().prepareFileListMenu(target);
    refreshMenuStates();
    // An empty list also turns off "find next", which stays off until a search enables it.
    if (entryCount() == 0) m_findNextAction->setEnabled(false);
}

void TFileListPanel::refreshMenuStates() {
    if (m_menu == nullptr) return;
    const bool any = entryCount() > 0;
    // Marked means that real entries exist and at least one item is selected.
    const bool marked = any && !m_list->selectedItems().isEmpty();
    m_removeMarkedAction->setEnabled(marked);
    m_uploadAction->setEnabled(marked);
    for (QAction* action : {m_removeAllAction, m_reverseAction, m_markAction, m_statisticsAction, m_exportAction, m_findAction})
        action->setEnabled(any);
    m_editSavedAction->setEnabled(savedListExists());
    m_gitIgnoreAction->setChecked(settings::readExtraBool(settings::configPath(), settings::kRespectGitIgnoreKey, false));
    // Zoom-out is offered only from font size 9 upward, so at size 8 it is hidden. Reset is hidden
    // at the default size.
    m_zoomOutAction->setVisible(m_fontSize >= 9);
    m_zoomResetAction->setVisible(m_fontSize != kDefaultFontSize);
}

void TFileListPanel::openMenuAt(const QPoint& globalPos, QListWidgetItem* under) {
    // Cleared on each opening, so a menu opened over empty space or the placeholder gets no target
    // and no outside-program entries.
    m_menuTarget.clear();
    if (under != nullptr && !holdsOnlyPlaceholder()) {
        // The entry under the mouse joins the existing marks instead of replacing them. The target
        // is its path without the encoding prefix of the current display.
        under->setSelected(true);
        m_menuTarget = encoding::StripEncodingPrefix(under->text(), m_display);
    }
    m_menu->popup(globalPos);
}

} // namespace quorvex::ui
