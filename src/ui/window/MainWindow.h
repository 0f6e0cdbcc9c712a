#pragma once

#include "core/StyledText.h"
#include "platform/TaskbarProgress.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTextEdit;

namespace quorvex::ui {

class TFileListPanel;
class TFileNamesPanel;
class TOccurrencesPanel;
class TForm2;
class THistoryPanel;
class THoverLabel;
class TLogView;
class TMemoEdit;
class TReplaceCommand;
class TQueuePanel;
class TResultsPanel;
class TSettings;
class TSpecialDefinitions;
class TUploadTool;

// The version label the program shows in its caption, sends to the update check and writes
// into the files it creates.
inline constexpr const char* kVersionLabel = "5.3 64bit";

// The main window: the file group at the top, the seven tool tabs, the progress bar and the log
// strip at the bottom. Every control carries its name as objectName; the tools behind the tabs
// put their controls into the panels this window creates.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    enum Tab { TextTab, QueueTab, CharacterTab, OccurrenceTab, FileNameTab, HistoryTab, ResultsTab, TabCount };

    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 500;
    static constexpr int kNormalZoom = 100;
    static constexpr int kZoomStep = 10;

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- the window model ----
    QGroupBox* fileGroup() const { return m_fileGroup; }
    QListWidget* fileList() const { return m_soub; }
    // The tab control `karty`: its tab bar on top, the panels below it.
    QWidget* tabControl() const { return m_karty; }
    QTabBar* tabs() const { return m_tabBar; }
    int currentTab() const;
    // The panel a tab shows, and the group box inside it that the tab's tool fills (the panel
    // itself for the file-name and Results tabs, which have no group).
    QWidget* tabPanel(int tab) const { return m_panels.at(static_cast<std::size_t>(tab)); }
    QWidget* tabGroup(int tab) const { return m_groups.at(static_cast<std::size_t>(tab)); }
    TMemoEdit* memo1() const { return m_memo1; }
    TMemoEdit* memo2() const { return m_memo2; }
    QLabel* languageLabel() const;
    TLogView* logView() const { return m_log; }

    // ---- the tools on the window ----
    TFileListPanel* fileListPanel() const { return m_fileListPanel; }
    TResultsPanel* resultsPanel() const { return m_resultsPanel; }
    THistoryPanel* historyPanel() const { return m_historyPanel; }
    TQueuePanel* queuePanel() const { return m_queuePanel; }
    // The tab "Názvy souborů".
    TFileNamesPanel* fileNamesPanel() const { return m_fileNamesPanel; }
    TOccurrencesPanel* occurrencesPanel() const { return m_occurrencesPanel; }
    // The upload window and its settings window.
    TUploadTool* uploadTool() const { return m_uploadTool; }
    TForm2* askDialog() const { return m_askDialog; }
    TReplaceCommand* replaceCommand() const { return m_replaceCommand; }
    TSettings* settings() const { return m_settings; }
    // "speciální výběr" and the special-definitions window behind it.
    TSpecialDefinitions* specialDefinitions() const { return m_specialDefinitions.get(); }

    // Selects a tab the way the program itself does: the panel is shown without the tab's
    // extra step.
    void showTab(int tab);

    // ---- layout ----
    // Connects the layout to resizing and runs the first layout (at least 640 x 697). Until then
    // nothing is laid out, so that loading the settings does not run the layout.
    void startLayout();
    bool layoutStarted() const { return m_layoutStarted; }
    void layoutWindow();
    // The outer size the layout figures count with.
    QSize outerSize() const;
    void resizeOuter(int width, int height);

    // ---- language ----
    void langToClick();

    // ---- editors ----
    int editorZoom() const;
    void setEditorZoom(int percent); // bounded to 10..500; the replace editor follows
    void zoomIn();
    void zoomOut();
    void zoomReset();
    void copyDown(); // BitBtn1
    void copyUp();   // BitBtn2
    void swapEditors();
    void updateCounters();
    // The editors' context menu, opened for `editor` at `globalPos`.
    void openEditorMenu(TMemoEdit* editor, const QPoint& globalPos);
    // Prepares the menu for `editor` as opening it does (tests look at the result).
    void prepareEditorMenu(TMemoEdit* editor);
    QMenu* editorMenu() const { return m_editorMenu; }
    TMemoEdit* editorMenuTarget() const { return m_menuEditor; }

    // ---- progress ----
    void startProgress(int maximum, bool withFoundText = true);
    void stepProgress(int position);
    void finishProgress();
    void setTaskbarProgress(std::unique_ptr<platform::TaskbarProgress> taskbar);

    // ---- special definition ----
    // The indicator around "speciální výběr" takes the kind's colour; kind 0 gives it back the
    // colour of the panel around it.
    void showSpecialKind(int kind);
    // The indicator's colour as the settings store it; nothing is the colour of the panel around it.
    void setSpecialColour(std::optional<Rgb> colour);
    std::optional<Rgb> specialColour() const { return m_specialColour; }

    // ---- office ----
    // Word/Excel automation is missing: "extra DOC XLS" off and disabled, the warning shown.
    void showOfficeWarning();

Q_SIGNALS:
    // The user selected a tab; its tool runs its extra step (first visit of the queue, reload of
    // the history, the restore button of the Results).
    void tabSelected(int tab);
    // "Zobraz výskyty" of the editors' menu for the editor it was opened on.
    void occurrencesRequested(QTextEdit* editor);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFileGroup(QWidget* central);
    void buildTabs(QWidget* central);
    void buildTextTab(QWidget* group);
    void buildOptionGroup(QWidget* parent);
    void buildCharacterTab(QWidget* group);
    void buildTools();
    void recolourCharacterNote();
    void buildBottom(QWidget* central);
    void buildEditorMenu();
    void buildBackupMenu();
    void buildSaveMenu();
    void connectOptionHandlers();
    void applyTextTabLayout();
    void applyOtherTabsLayout();
    void placeTopLabels(int clientWidth);
    void placeCounter();
    // What the controls need, measured in their fonts.
    int fileGroupMinHeight(const QWidget* browser) const;
    int textTabMinHeight() const;
    int optionRowHeight() const;
    int comboHeight() const;
    // Accessible names and descriptions of the editors, lists, grids and icon-only buttons.
    void applyAccessibleTexts();
    void onTabChanged(int index);
    void chooseLineBreak(QAction* item);
    void toggleCharCodes(bool on);
    void fillCharCodes();
    void pasteInto(TMemoEdit* editor);
    void onLoggingToggled(bool on);
    void onTo1LineToggled(bool on);

    QGroupBox* m_fileGroup = nullptr;
    QListWidget* m_soub = nullptr;
    QLabel* m_pocet = nullptr;
    THoverLabel* m_checknewver = nullptr;
    THoverLabel* m_langTo = nullptr;

    QWidget* m_karty = nullptr;
    QTabBar* m_tabBar = nullptr;
    QScrollArea* m_tabScroll = nullptr; // holds m_tabPages, the parent of the seven panels
    QWidget* m_tabPages = nullptr;
    std::array<QWidget*, TabCount> m_panels{};
    std::array<QWidget*, TabCount> m_groups{};

    // text tab
    TMemoEdit* m_memo1 = nullptr;
    TMemoEdit* m_memo2 = nullptr;
    QFrame* m_counters = nullptr;
    QLabel* m_velikost1 = nullptr;
    QLabel* m_velikost2 = nullptr;
    QLabel* m_radek1 = nullptr;
    QLabel* m_radek2 = nullptr;
    THoverLabel* m_breakline1 = nullptr;
    THoverLabel* m_breakline2 = nullptr;
    QLabel* m_breakWord1 = nullptr;
    QLabel* m_breakWord2 = nullptr;
    QPushButton* m_vlep1 = nullptr;
    QPushButton* m_vlep2 = nullptr;
    QPushButton* m_vymaz1 = nullptr;
    QPushButton* m_vymaz2 = nullptr;
    QFrame* m_panelSd = nullptr;
    QPushButton* m_btnSd = nullptr;
    QLabel* m_memo2Warning = nullptr;
    QListWidget* m_ascii = nullptr;
    QPushButton* m_bitBtn1 = nullptr;
    QPushButton* m_prohod = nullptr;
    QPushButton* m_bitBtn2 = nullptr;
    QPushButton* m_dofronty = nullptr;
    QGroupBox* m_lineEnds = nullptr;
    QCheckBox* m_to1line = nullptr;
    QComboBox* m_typ = nullptr;
    QPushButton* m_button16 = nullptr;
    QPushButton* m_button3 = nullptr;
    QTextEdit* m_memobuf = nullptr;

    // option group " Nastavení "
    QGroupBox* m_cfg = nullptr;
    QCheckBox* m_jen1 = nullptr;
    QCheckBox* m_velikost = nullptr;
    QCheckBox* m_jenukaz = nullptr;
    QCheckBox* m_zalohovat = nullptr;
    QPushButton* m_backupOption = nullptr;
    QCheckBox* m_ptejse = nullptr;
    QCheckBox* m_zachovat = nullptr;
    QCheckBox* m_docxextra = nullptr;
    QCheckBox* m_docextra = nullptr;
    QLabel* m_noOfficeWarning = nullptr;
    QComboBox* m_kodovaniIn = nullptr;
    QComboBox* m_kodovani = nullptr;
    QPushButton* m_saveSettings = nullptr;

    // character changer tab
    QLineEdit* m_charsFrom = nullptr;
    QLineEdit* m_charsTo = nullptr;
    QLabel* m_charsNote = nullptr;
    QPushButton* m_bitBtn3 = nullptr;
    QPushButton* m_button23 = nullptr;

    // bottom
    QProgressBar* m_progress = nullptr;
    QLabel* m_nalez = nullptr;
    QCheckBox* m_logovat = nullptr;
    TLogView* m_log = nullptr;

    // menus
    QMenu* m_editorMenu = nullptr;
    QAction* m_showOccurrences = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_clear = nullptr;
    QAction* m_specialSelection = nullptr;
    QAction* m_showAscii = nullptr;
    QAction* m_trimSpaces = nullptr;
    QActionGroup* m_lineBreakGroup = nullptr;
    QAction* m_zoomLevel = nullptr;
    QAction* m_zoomPlus = nullptr;
    QAction* m_zoomMinus = nullptr;
    QAction* m_zoomReset = nullptr;
    TMemoEdit* m_menuEditor = nullptr;
    QMenu* m_backupMenu = nullptr;
    QMenu* m_saveMenu = nullptr;

    TFileListPanel* m_fileListPanel = nullptr;
    TResultsPanel* m_resultsPanel = nullptr;
    THistoryPanel* m_historyPanel = nullptr;
    TQueuePanel* m_queuePanel = nullptr;
    TFileNamesPanel* m_fileNamesPanel = nullptr;
    TOccurrencesPanel* m_occurrencesPanel = nullptr;
    TUploadTool* m_uploadTool = nullptr;
    TForm2* m_askDialog = nullptr;
    TReplaceCommand* m_replaceCommand = nullptr;
    TSettings* m_settings = nullptr;
    std::optional<Rgb> m_specialColour;
    std::unique_ptr<TSpecialDefinitions> m_specialDefinitions;

    std::unique_ptr<platform::TaskbarProgress> m_taskbar;
    bool m_layoutStarted = false;
    bool m_inLayout = false;
    bool m_directTabSwitch = false;
};

} // namespace quorvex::ui
