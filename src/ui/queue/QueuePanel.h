#pragma once

#include "core/StyledText.h"
#include "engine/LiveQueue.h"

#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace quorvex::ui {

class TForm1;
class TQueueRows;
class TQueueView;

// The queue tab ("Fronta změn"): the rows of find/replace pairs a queue run works through, the
// buttons that add, clear, save, load and import them, the start button of a queue run, and
// "přidej do fronty" on the text tab. The rows are kept as data (TQueueRows); the run reads them
// live through the LiveQueue this panel hands to the start command.
class TQueuePanel : public QObject {
    Q_OBJECT
public:
    explicit TQueuePanel(TForm1& window);
    ~TQueuePanel() override;

    TQueueView* view() const { return m_view; }
    TQueueRows& rows() const { return *m_rows; }
    std::shared_ptr<const engine::LiveQueue> liveQueue() const;

    int rowCount() const;
    StyledText findText(int n) const;
    StyledText replaceText(int n) const;

    // ---- the commands ----
    void addRow();                   // "přidej úkon": a row at the end, the cursor in it
    void clearQueue();               // "vymaž vše": five empty rows
    bool saveQueueFile();            // "ulož"
    // "nahraj" and "-loadqueue". False when no queue came of it (no file, unreadable, empty).
    bool loadQueueFile();
    // "-importcsv" and "import CSV" after its dialog. False when the file could not be read or
    // the import stopped at a line without ";".
    bool importCsv(const QString& path);
    void importCsvAsked();           // "import CSV": asks for the file first
    void addToQueue();               // "přidej do fronty" of the text tab
    // The first visit of the tab: five empty rows, unless the command line filled the queue.
    void ensureRows();
    void setQueueFilled(bool filled = true) { m_queueFilled = filled; }
    bool queueFilled() const { return m_queueFilled; }

    void languageSwitched();
    // The window's layout: the box as wide as the window's client width - 22 and as high as the
    // group - 95, the buttons 43 pixels above the group's bottom.
    void placeControls();

private:
    void buildControls(QWidget* group);
    void appendRows(int count);

    TForm1& m_window;
    QWidget* m_group = nullptr;
    TQueueRows* m_rows = nullptr;
    TQueueView* m_view = nullptr;
    QLabel* m_findTitle = nullptr;
    QLabel* m_replaceTitle = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_start = nullptr;
    bool m_queueFilled = false;
    bool m_visited = false;
};

} // namespace quorvex::ui
