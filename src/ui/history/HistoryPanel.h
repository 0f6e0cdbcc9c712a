#pragma once

#include "core/StyledText.h"

#include <QObject>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class QToolButton;
class QWidget;

namespace quorvex::ui {

class TForm1;
class THistoryModel;

// The History tab: the find/replace pairs of earlier runs as qx.cfg keeps them ("conahradit_old"
// lines, oldest first). The grid `historie_sg` shows them as plain text; the two read-only views
// below it show the selected pair with its colours, decoded only for that row. "Použít" takes the
// pair back into the text tab, "vyjmi" deletes it from the file, the search field finds a text
// in the grid. The grid is rebuilt from the file each time the tab is selected.
class THistoryPanel : public QObject {
    Q_OBJECT
public:
    explicit THistoryPanel(TForm1& window);
    ~THistoryPanel() override;

    QTableView* grid() const { return m_grid; }
    QTableView* hiddenGrid() const { return m_fieldGrid; }
    THistoryModel* model() const { return m_model; }
    QTextEdit* findView() const { return m_findView; }
    QTextEdit* replaceView() const { return m_replaceView; }
    QLineEdit* searchField() const { return m_searchText; }

    // Reloads the grid from qx.cfg. The selection and the top row stay where they were when the
    // entries are the same as before (or after a deletion); otherwise the newest entry is
    // selected and the last rows are shown.
    void showHistory();
    // Selects a row (0 = the oldest entry) and shows it in the views.
    void selectEntry(int row);
    // The selected row, -1 when none.
    int selectedRow() const;
    // The top visible row.
    int topRow() const;

    // "Použít" and a double click: the shown pair into the text tab's editors.
    void useSelected();
    // "vyjmi": deletes the selected entry from qx.cfg, as long as the file still holds it.
    void deleteSelected();
    // The search button and Enter in the search field.
    void search();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Place {
        int row = 0;
        int top = 0;
    };

    void build(QWidget* group);
    void setTitles();
    void showEntry(int row);
    void clearViews();
    void setTopRow(int top);

    TForm1& m_window;
    THistoryModel* m_model = nullptr;
    QTableView* m_grid = nullptr;      // historie_sg
    QTableView* m_fieldGrid = nullptr; // historie_sg2, hidden
    QTextEdit* m_findView = nullptr;   // historie_memo1
    QTextEdit* m_replaceView = nullptr; // historie_memo2
    QPushButton* m_use = nullptr;      // Button14
    QPushButton* m_delete = nullptr;   // Button22
    QLineEdit* m_searchText = nullptr; // history_search_text
    QToolButton* m_searchButton = nullptr; // history_search_btn

    int m_shownRow = -1; // the row the views show
    StyledText m_shownFind;
    StyledText m_shownReplace;
    std::optional<Place> m_placeAfterDelete;
};

} // namespace quorvex::ui
