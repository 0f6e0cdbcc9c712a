#pragma once

#include "engine/ReplaceTypes.h"
#include "engine/ResultsView.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <array>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace quorvex::ui {

class TForm1;

// The Results tab: the table of the last run's files (`sg_vysledky`), and beside it the filter
// box with its counters, the buttons and the summary of the run. Row 0 of the table is its fixed
// row and never holds text; row r from 1 on belongs to file r of the run.
class TResultsPanel : public QObject {
    Q_OBJECT
public:
    explicit TResultsPanel(TForm1& window);
    ~TResultsPanel() override;

    QTableWidget* table() const { return m_table; }
    QMenu* resultMenu() const { return m_menu; }

    // ---- the run ----
    // Empties the table (the fixed row too) and the filter copy, and sizes the table for the
    // run's files. A replacement run also empties the summary and shows "(?)" in the counters.
    void runStarted(int fileCount, bool replacementRun);
    void setCountsColumnWidth(int width);
    // Fills row `row` (1-based); rows outside the table are ignored.
    void setRow(int row, const engine::ResultRow& values);
    // The end of a run: the summary, after a stop the rows the run did not reach removed, "vše"
    // checked, the Results tab shown, the counters from the run's counts, their placement for the
    // language and the columns fitted. The run itself logs "hotovo" or "PŘERUŠENO".
    void runEnded(const QString& summary, bool stopped, int filesLookedAt, int notFound, int failed);
    // Table width = Panel1 width - 164; column 0 takes what the other columns leave.
    void fitColumns();
    // While a run is going the filter box is disabled.
    void setRunning(bool running);
    // After a language switch the counters move to the places of the new language at once, so
    // that the longer English captions do not cover them until the next run ends.
    void languageSwitched();

    // ---- the tools ----
    void exportCsv();
    void restoreFromBackup();
    // "obnovit starší zálohu…": one of the earlier backups, chosen from their list.
    void restoreEarlierBackup();
    // A restore is putting files back: nothing else may read or write them meanwhile.
    bool restoring() const { return m_restoring; }
    // 0 all, 1 changed, 2 unchanged, 3 faulty; checks its radio button too.
    void applyFilter(int which);
    // The restore button is enabled exactly while the backup file exists.
    void updateRestoreButton();

    // Shows "upload zobrazených" and the row menu's "Upload souboru" once the upload exists.
    void setUploadAvailable(bool available);

    // The data rows as shown now (the current filter applies).
    QList<engine::ResultRow> shownRows() const;
    // Column 0 of the selected data row; empty when none is selected.
    QString selectedPath() const;
    // Prepares the shared result menu for the selected row and opens it at `globalPos`.
    void openRowMenu(const QPoint& globalPos);

    static constexpr int kColumnCount = 5;
    static constexpr int kSidePanelWidth = 164;

Q_SIGNALS:
    void restoringChanged(bool restoring);
    // "pracovat se zobrazenými": the non-empty paths of the shown rows, in order.
    void workWithShown(const QStringList& paths);
    // "upload zobrazených": the paths for the upload window (never empty).
    void uploadShownRequested(const QStringList& paths);
    // "Upload souboru" of the row menu.
    void uploadFileRequested(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTable(QWidget* panel);
    void buildSidePanel(QWidget* panel);
    void buildRowMenu();
    void placeSidePanel();
    void placeCounters(bool english);
    void resetFixedRow();
    void setRows(const QList<engine::ResultRow>& rows);
    void setCounters(const QString& all, const QString& changed, const QString& unchanged, const QString& faulty);
    void uploadShown();

    TForm1& m_window;
    QWidget* m_panel = nullptr;
    QTableWidget* m_table = nullptr;
    QWidget* m_side = nullptr;
    QGroupBox* m_filterBox = nullptr;
    std::array<QRadioButton*, 4> m_filters{};
    std::array<QLabel*, 4> m_counters{};
    QPushButton* m_upload = nullptr;
    QPushButton* m_workWithShown = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_restoreEarlier = nullptr;
    bool m_running = false;   // a replacement run is going
    bool m_restoring = false; // a restore is going
    bool m_fitting = false;   // fitColumns is setting widths (its own resizes start no new fit)
    QPushButton* m_export = nullptr;
    QLabel* m_summary = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_uploadFile = nullptr;
    QAction* m_exportEntry = nullptr;
    QAction* m_showChanges = nullptr;   // "Zobrazit změny", after an only-show run
    QAction* m_exportChanges = nullptr; // "Export změn"

    // The run's rows as they were before the first narrowing filter; filters read this copy.
    std::optional<QList<engine::ResultRow>> m_snapshot;
};

} // namespace quorvex::ui
