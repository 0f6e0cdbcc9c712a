#pragma once

#include "filelist/ListSort.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QWidget;

namespace quorvex::filelist {
class PathIndex;
}

namespace quorvex::ui {

class TForm1;
class TFolderBrowser;
class TFileListDelegate;

// The working file list: the window's list `soub` and everything around it in the file group —
// the picture over the empty list, the busy indicator, the counter, the buttons under the list,
// the folder browser, the context menu `PopupMenu1`, drops from the desktop and the keys of the
// list. Entries are paths, or with the encoding display on an encoding name, a TAB and the path.
class TFileListPanel : public QObject {
    Q_OBJECT
public:
    explicit TFileListPanel(TForm1& window);
    ~TFileListPanel() override;

    // ---- state ----
    // Exactly one entry and it is the placeholder text of either language.
    bool holdsOnlyPlaceholder() const;
    // Entries of the list (the placeholder is no file: a placeholder-only list counts 0).
    int entryCount() const;
    QStringList entries() const;
    // Every entry's path (prefix removed while the display is on); empty for a placeholder-only list.
    QStringList runPaths() const;
    QStringList markedPaths() const;
    bool encodingDisplay() const { return m_display; }
    filelist::SortMode sortMode() const { return m_sort; }
    const QString& searchText() const { return m_searchText; }
    int fontSize() const { return m_fontSize; }
    int lineHeight() const { return m_lineHeight; }
    bool busy() const { return m_busy; }

    // ---- operations ----
    void setEncodingDisplay(bool on);
    // "Empty a placeholder-only list": the placeholder goes, the picture hides, the list's font
    // changes to the working look. Nothing happens when the list holds real entries.
    void clearPlaceholder();
    // Clear: no entries, no placeholder, the working font; the counter follows.
    void clearList();
    void replaceByResults(const QStringList& paths);
    // Paths a list file or the found files put in: no duplicate test, then the current sort.
    void appendPaths(const QStringList& paths);
    void refreshEncodingPrefixes();
    // Adds paths the way the browser does (duplicates refused with the message).
    void addFiles(const QStringList& paths);
    void dropPaths(const QStringList& paths);
    void addMarkedFromBrowser();
    void addShownFromBrowser();
    void addRecursively();
    void removeMarked();
    void removeAll();
    void reverseSelection();
    // Asks for the mask; the mask functions below do the work without the question.
    void askMarkByMask();
    void askUnmarkByMask();
    int markByMask(const QString& mask);
    void unmarkByMask(const QString& mask);
    void selectAll();
    void setSortMode(filelist::SortMode mode);
    void applySort();
    // "Vyhledat" asks every time; "Vyhledat další" asks only while no text is stored.
    void find();
    void findNext();
    // The search itself, from the start rule on; false when nothing was found (and said so).
    bool searchFor(const QString& text);
    void zoomIn();
    void zoomOut();
    void zoomReset();

    // ---- saved list, export and import ----
    // Writes every entry's path to a list file. Nothing happens for an empty list or while the
    // list is busy; true when the file was written (a failure is logged).
    bool saveList(const QString& path);
    // Replaces the list by the files a list file names. Nothing happens when the file does not
    // exist or while the list is busy; a file that cannot be read is logged and leaves the list.
    void loadList(const QString& path);
    // How many of the last loaded list file's lines and names could not be listed: missing
    // paths and folders, "*" lines without a full folder, names the program cannot carry.
    int notListedCount() const { return m_notListed; }
    // "ulož": the list to qxs.dat in the data folder.
    void saveToSavedList();
    // "nahraj" (and the command line's "-loadfiles"): the list from qxs.dat.
    void loadSavedList();
    // "nahraj" and "Upravit uložený seznam" are enabled exactly while qxs.dat exists.
    void updateLoadButton();
    void exportList();
    void importList();
    void editSavedList();
    static QString savedListPath();
    static bool savedListExists();

    // What the export and import ask the user for; tests put their own chooser in place of the
    // file dialog. An empty answer means the dialog was cancelled.
    struct ListFileRequest {
        bool save = false;
        QString caption;
        QString folder;
        QStringList filters; // the first one is preselected
        QString defaultSuffix;
    };
    using ListFileChooser = std::function<QString(QWidget* parent, const ListFileRequest& request)>;
    // An empty chooser puts the file dialog back.
    static void setListFileChooser(ListFileChooser chooser);

    // ---- browser ----
    void openBrowser();
    void closeBrowser();
    bool browserOpen() const;
    void setBrowserFolder(const QString& folder);
    QString browserFolder() const;
    void setMask(const QString& mask);
    QString mask() const;
    TFolderBrowser* browser() const { return m_browser; }

    // ---- menu ----
    QMenu* menu() const { return m_menu; }
    // Sets the entries as opening the menu does; `target` is the path under the mouse or empty.
    void prepareMenu(const QString& target);
    // Opens the menu at a global position for the entry under the list's viewport point (or none).
    void openMenuAt(const QPoint& globalPos, QListWidgetItem* under);
    QAction* sortAction(filelist::SortMode mode) const;

Q_SIGNALS:
    // The four start buttons are set enabled.
    void startButtonsEnable();
    // The list is being filled (or rewritten) bit by bit: until it is whole nothing may start
    // on it.
    void busyChanged(bool busy);
    void fileInformationRequested(const QString& path);
    void statisticsRequested();
    void exportListRequested();
    void importListRequested();
    void editSavedListRequested();
    void uploadMarkedRequested(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void placeControls();
    void placeOverlays();
    void updateCounter();
    void refreshMenuStates();
    void setWorkingFont();
    void applyZoom();
    void setBusy(bool on);
    void appendEntry(const QString& path);
    bool holdsPath(const QString& path) const;
    void addFromBrowser(const QStringList& names);
    int walkInto(const QString& folder, filelist::PathIndex& index);
    bool takeEscape();
    void onEntryDoubleClicked(QListWidgetItem* item);
    void answerRightClick(const QPoint& viewportPos);
    bool handleListKey(QEvent* event);
    bool handleDrop(QEvent* event);
    QString askText(const QString& caption, const QString& prompt, const QString& prefill, bool* ok);
    void writeEntries(const QStringList& texts, const QList<bool>& marks);

    TForm1& m_window;
    QGroupBox* m_group = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_counter = nullptr;
    QFrame* m_picture = nullptr;
    QLabel* m_loader = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_removeAllButton = nullptr;
    QPushButton* m_moreButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_loadButton = nullptr;
    QCheckBox* m_displayBox = nullptr;
    TFolderBrowser* m_browser = nullptr;
    TFileListDelegate* m_delegate = nullptr;

    QMenu* m_menu = nullptr;
    QActionGroup* m_sortGroup = nullptr;
    QAction* m_removeMarkedAction = nullptr;
    QAction* m_removeAllAction = nullptr;
    QAction* m_reverseAction = nullptr;
    QAction* m_markAction = nullptr;
    QAction* m_gitIgnoreAction = nullptr; // "Respektovat .gitignore"
    QAction* m_statisticsAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_importAction = nullptr;
    QAction* m_editSavedAction = nullptr;
    QAction* m_uploadAction = nullptr;
    QAction* m_findAction = nullptr;
    QAction* m_findNextAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_zoomResetAction = nullptr;

    bool m_display = false;
    filelist::SortMode m_sort = filelist::SortMode::Unsorted;
    QString m_searchText;
    QString m_menuTarget; // path under the mouse when the menu opened, empty for none
    int m_fontSize = kDefaultFontSize;
    int m_lineHeight = kDefaultLineHeight;
    bool m_busy = false;
    int m_notListed = 0;
    bool m_aborted = false;
    bool m_escapeSeen = false;

public:
    static constexpr int kDefaultFontSize = 8;    // points
    static constexpr int kDefaultLineHeight = 16; // pixels
    static constexpr int kBusyDisplayThreshold = 50;
    static constexpr int kDropProgressThreshold = 100;
};

} // namespace quorvex::ui
