#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace quorvex::ui {

// The find window of the text viewer (objectName "FindDialog1"): find what, match case, whole
// word and "Find next". It stays open beside the viewer; each "Find next" asks the viewer.
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString findText() const;
    void setFindText(const QString& text);
    bool matchCase() const;
    void setMatchCase(bool on);
    bool wholeWord() const;
    void setWholeWord(bool on);

    // Titles and labels follow the active language each time the window opens.
    void retranslate();

Q_SIGNALS:
    void findNext();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_whatLabel;
    QLineEdit* m_what;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QPushButton* m_findNext;
    QPushButton* m_cancel;
};

// The read-only text viewer (objectName "Form4"): the full log, a file's content, the list of
// files without a find, the changelog. Each caller sets caption, text, status bar and the two
// mode-dependent menu entries, then shows it modally.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    // The caption the "open in editor" entry leaves behind before it closes the window.
    static const QString kOpeningInEditorCaption;
    static constexpr int kNormalZoom = 100;
    // Limits of the text area itself; the menu entries have their own rules inside them.
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 1000;

    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    void setText(const QString& text);
    QString text() const;

    // The one status panel; an empty text empties it. Visibility is the caller's choice.
    void setStatusText(const QString& text);
    QString statusText() const;
    void setStatusBarVisible(bool on);
    bool statusBarVisible() const;

    void setOpenInEditorVisible(bool on);
    void setClearLogVisible(bool on);

    // Tab stops every `points` typographic points (the changelog asks for 42).
    void setTabStopPoints(double points);
    // Puts the caret at the start and shows the top of the text.
    void moveCaretToStart();

    int zoom() const;
    void setZoom(int percent);
    void zoomPlus();
    void zoomMinus();
    void zoomReset();

    bool wordWrap() const;
    void setWordWrap(bool on);

    // Shows the window modally; returns when it is closed.
    int showModal();
    // True when the window was closed through "open in editor" (see kOpeningInEditorCaption).
    bool openInEditorRequested() const;

    // Log mode: a copy of the whole log view, caption "log", no status bar, "Vymazat" offered.
    void showLog();

    // One "Find next" of the find window: forward from the selection's end, asking to start
    // over from the top when nothing more is found.
    void findNext();

    // The caption with its zoom suffix brought up to date: an earlier " (N% zoom)" is dropped,
    // and " (N% zoom)" added when the zoom is not 100.
    static QString captionWithZoom(const QString& caption, int zoom);

    QPlainTextEdit* textArea() const { return m_text; }
    TFindDialog* findDialog() const { return m_find; }
    QMenu* popupMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildMenu();
    void applyZoom();
    void updateZoomResetEnabled();
    void openFind();
    void openInEditor();
    void clearLog();
    void showMenuAt(const QPoint& globalPos);

    QPlainTextEdit* m_text;
    QStatusBar* m_status;
    QLabel* m_statusPanel;
    QToolButton* m_menuButton;
    TFindDialog* m_find;
    QMenu* m_menu;
    QAction* m_openInEditor;
    QAction* m_findAction;
    QAction* m_clearLog;
    QAction* m_wrap;
    QAction* m_zoomPlus;
    QAction* m_zoomMinus;
    QAction* m_zoomReset;
    int m_zoom = kNormalZoom;
};

// The program's one viewer. Created once at start; until it exists, the first use creates it.
TForm4* textViewer();

// What a double click on the log view does: the viewer in log mode, modally.
void openLogInViewer();

} // namespace quorvex::ui
