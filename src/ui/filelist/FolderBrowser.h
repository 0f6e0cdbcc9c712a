#pragma once

#include "filelist/Wildcard.h"

#include <QFrame>
#include <QStringList>

class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace quorvex::ui {

// The folder browser beside the working list (`Panel2`): drives, the folder tree, the files of
// the current folder under the mask, and the buttons that hand files over to the list.
class TFolderBrowser : public QFrame {
    Q_OBJECT
public:
    explicit TFolderBrowser(QWidget* parent);

    // The current folder, without a trailing separator (except the root folder).
    QString folder() const { return m_folder; }
    // Makes `folder` current: drive, folder tree and file list follow. False (and nothing
    // changes) when it is not a folder that can be listed.
    bool setFolder(const QString& folder);
    QString mask() const;
    void setMask(const QString& mask);
    const filelist::NameMask& nameMask() const { return m_mask; }

    // File names `soubory` shows, in its order; the marked ones.
    QStringList shownNames() const;
    QStringList markedNames() const;
    // Whether the file list shows this path (the mask and hidden rule; folders are never shown).
    bool shows(const QString& path) const;
    QListWidget* fileList() const { return m_files; }
    // Suspends the file list's refill and redraw (during drops); resuming refills it.
    void setFileListUpdates(bool on);
    // Lists the folder again as it is on disk now, keeping the marks of the files still there;
    // a folder that is gone gives way to the nearest one above it that still exists.
    void refresh();

protected:
    bool event(QEvent* event) override;

Q_SIGNALS:
    void addMarkedRequested();
    void addShownRequested();
    void addRecursiveRequested();
    void closeRequested();

private:
    void fillDrives();
    void fillFolders();
    void fillFiles();
    void onDriveChosen(int index);
    void onFolderActivated(QListWidgetItem* item);
    void updateMarkedButton();
    void watchFolder();

    QComboBox* m_drives = nullptr;
    QListWidget* m_folders = nullptr;
    QListWidget* m_files = nullptr;
    QLabel* m_fileCount = nullptr;
    QComboBox* m_maskBox = nullptr;
    QPushButton* m_addMarked = nullptr;
    QPushButton* m_addShown = nullptr;
    QPushButton* m_addRecursive = nullptr;
    QPushButton* m_jump = nullptr;
    QToolButton* m_close = nullptr;
    QFileSystemWatcher* m_watcher = nullptr; // the shown folder, so that its changes show
    QString m_folder;
    QString m_jumpFolder;
    filelist::NameMask m_mask;
    bool m_filesSuspended = false;
    bool m_filesStale = false;
};

} // namespace quorvex::ui
