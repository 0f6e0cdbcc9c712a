#pragma once

#include "filenames/NameRules.h"
#include "filenames/TFilenamePreview.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace quorvex::ui {

class TForm1;
class TFileNameModel;
class TFileNameCommand;

// The tab "Názvy souborů": the find and replacement boxes, the options, the preview grid with
// its counter, and the start button of the rename run.
class TFileNamesPanel : public QObject {
    Q_OBJECT
public:
    explicit TFileNamesPanel(TForm1& window);
    ~TFileNamesPanel() override;

    QLineEdit* findEdit() const { return m_find; }
    QLineEdit* replaceEdit() const { return m_replace; }
    QTableView* grid() const { return m_grid; }
    TFileNameModel* model() const { return m_model; }
    QLabel* counter() const { return m_count; }
    TFileNameCommand* command() const { return m_command; }

    // The inputs as the rule uses them.
    filenames::NameRule rule() const;
    bool overwrite() const;

    // The input checks and a new preview, as a change of an input does; only while the tab is
    // the active one.
    void inputChanged();
    // A preview is being computed that has not reached the grid yet.
    bool previewPending() const;
    // The generation of the newest preview started.
    quint64 generation() const { return m_generation; }

    // The boxes' placeholders (they stay the same in both languages).
    static QString findPlaceholder();
    static QString replacePlaceholder();

    void placeControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void startPreview();
    void showPreview(std::shared_ptr<filenames::PreviewResult> result);
    void markInvalid(QLineEdit* edit, bool invalid);
    void clearPlaceholders();
    void fitColumns();

    TForm1& m_window;
    QWidget* m_panel = nullptr;
    QLabel* m_note = nullptr;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QCheckBox* m_onlyOnce = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_start = nullptr;
    QTableView* m_grid = nullptr;
    TFileNameModel* m_model = nullptr;
    TFileNameCommand* m_command = nullptr;

    // The newest preview; older ones are told to stop and end on their own, deleting themselves.
    QPointer<filenames::TFilenamePreview> m_preview;
    std::vector<QPointer<filenames::TFilenamePreview>> m_running;
    quint64 m_generation = 0;
    quint64 m_shown = 0; // generation of the preview the grid holds
};

} // namespace quorvex::ui
