#pragma once

#include "upload/UploadSettings.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace quorvex::ui {

// "Nastavení pro upload": the client program, the session and the folder map. Its controls hold
// the settings for the whole program run; the upload window reads them each time it builds a
// script. Only "Uložit" makes them survive a restart (the three winscp_ lines of qx.cfg).
class TForm_upload_settings : public QDialog {
    Q_OBJECT
public:
    explicit TForm_upload_settings(QWidget* parent = nullptr);

    QString clientPath() const;
    QString session() const;
    upload::FolderMap folderMap() const;
    void setFolderMap(const upload::FolderMap& rows);

    // A stored "winscp_dir", "winscp_session" or "winscp_paths" value, at start-up.
    void applyStored(const QString& key, const QString& value);

    // Rows of the grid: "+", "-" and "Odeber vše".
    void addRow();
    void removeRow();
    void removeAll();
    // Enables the grid menu's entries for the current row.
    void prepareMenu();
    QMenu* gridMenu() const { return m_menu; }

    // "Uložit": false when the save was abandoned or could not be written.
    bool save();
    // The exchange file, without the file dialogs.
    bool exportTo(const QString& path);
    bool importFrom(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browseClient();
    void pickLocalFolder(int row, int column);
    void exportCsv();
    void importCsv();
    void fitColumns();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    QLineEdit* m_winscpDir = nullptr;
    QLineEdit* m_session = nullptr;
    QTableWidget* m_grid = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_addEntry = nullptr;
    QAction* m_removeEntry = nullptr;
    QAction* m_removeAllEntry = nullptr;
    QAction* m_exportEntry = nullptr;
    QAction* m_importEntry = nullptr;
};

} // namespace quorvex::ui
