#pragma once

#include "occurrences/OccurrenceHost.h"
#include "occurrences/Tvyskyt.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTextEdit;
class QToolButton;
class QWidget;

namespace quorvex::ui {

class TForm1;
class TForm6;
class TOccurrenceDelegate;
class TOccurrenceModel;
class TOccurrenceGuiHost;

// The tab "Náhled výskytů": the search text with its options, the start and stop of a search,
// the grid of finds and the tools working on it.
class TOccurrencesPanel : public QObject {
    Q_OBJECT
public:
    explicit TOccurrencesPanel(TForm1& window);
    ~TOccurrencesPanel() override;

    bool running() const { return m_worker != nullptr; }
    QTextEdit* searchBox() const { return m_memo; }
    QTableView* grid() const { return m_grid; }
    TOccurrenceModel* model() const { return m_model; }
    TForm6* settingsWindow() const { return m_form6; }
    QMenu* searchTextMenu() const { return m_menu3; }
    const QStringList& filesWithoutFind() const { return m_withoutFind; }

    // Button11: starts a search, or while one runs asks whether to stop it.
    void startStop();
    // "Zobraz výskyty" of the text tab's editors: takes that editor's text, line break and case
    // option, switches to this tab and starts.
    void showOccurrencesOf(QTextEdit* editor);

    // ---- the tools ----
    void continueWithFoundFiles();
    void exportRows();
    void showFilesWithoutFind();
    // "Vyhledat v okolí" (ask for a text) and "Hledat další" (the stored text, next row on).
    void searchAround(bool next);
    void searchAroundFor(const QString& text, bool next);
    void setMultiLine(bool on);
    void openRowInEditor(int row);

    // ---- the search text menu ----
    void prepareSearchTextMenu();
    void openSearchSettings();
    int zoom() const { return m_zoom; }
    void setZoom(int percent);

    // ---- settings: the stored values into the controls, and back ----
    void putSettings(const QHash<QString, QString>& carried);
    void takeSettings(QHash<QString, QString>& carried) const;

Q_SIGNALS:
    // A search has ended and the window has taken its results.
    void searchEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TOccurrenceGuiHost;
    void build(QWidget* group);
    void buildSearchTextMenu();
    void buildRowMenu();
    void placeControls();
    void setRunningLook(bool running);
    void receiveRows(const QList<occurrences::OccurrenceRow>& rows);
    void searchFinished(const occurrences::OccurrenceSummary& summary);
    void stop();
    void applyRowHeights();
    void widenColumnsFor(const QList<occurrences::OccurrenceRow>& rows);
    occurrences::OccurrenceOptions currentOptions() const;
    QString boxText() const; // the search text with CR LF line breaks

    TForm1& m_window;
    QWidget* m_group = nullptr;
    QTextEdit* m_memo = nullptr;
    QCheckBox* m_rozlisuj = nullptr;
    QCheckBox* m_utf8 = nullptr;
    QLabel* m_breakLabel = nullptr;
    QComboBox* m_zalomeni = nullptr;
    QPushButton* m_button11 = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_label4 = nullptr;
    QFrame* m_continuous = nullptr;
    QLabel* m_continuousLabel = nullptr;
    QFrame* m_panel8 = nullptr;
    QToolButton* m_moveToList = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QTableView* m_grid = nullptr;
    TOccurrenceModel* m_model = nullptr;
    TOccurrenceDelegate* m_delegate = nullptr;
    TForm6* m_form6 = nullptr;

    QMenu* m_menu3 = nullptr;
    QMenu* m_earlier = nullptr;
    QAction* m_useAsFind = nullptr;
    QAction* m_settingsEntry = nullptr;
    QAction* m_zoomLevel = nullptr;
    QAction* m_zoomPlus = nullptr;
    QAction* m_zoomMinus = nullptr;
    QAction* m_zoomReset = nullptr;

    QAction* m_aroundEntry = nullptr;
    QAction* m_nextEntry = nullptr;
    QAction* m_multiLineEntry = nullptr;
    QAction* m_withoutFindEntry = nullptr;
    QAction* m_exportEntry = nullptr;

    std::unique_ptr<TOccurrenceGuiHost> m_host;
    std::unique_ptr<occurrences::Tvyskyt> m_worker;
    bool m_searchUtf8N = false;     // the option the running search reads with
    QString m_searchText;           // the search text of the running search, for the history
    QStringList m_withoutFind;
    QString m_aroundText;
    int m_zoom = 100;
    int m_baseFontPoints = 10;
};

} // namespace quorvex::ui
