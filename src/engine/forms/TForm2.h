#pragma once

#include "engine/RunHost.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quorvex::ui {

// The ask-before-change dialog (objectName "Form2"): the file's text with the hit selected, the
// context line under it and the five answers. Created once with the program and reused for every
// question; the run's host calls ask() on the window thread. showText() borrows the same window
// as a plain read-only viewer.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNormalZoom = 100;
    static constexpr int kZoomStep = 5;

    explicit TForm2(QWidget* parent = nullptr);

    // Shows the question modally and returns the answer; the close box answers None. With
    // `readonly` unchecked and the text edited, the reply carries the edited text (CR LF line
    // breaks). displayed is false when the text area could not take the text (out of memory, or
    // it would not hold the text character for character, so the hit could not be shown).
    // While `readonly` is checked a text longer than kWholeTextUpTo shows only kContext
    // characters either side of the hit; unchecking it loads the whole text for editing.
    engine::AskReply ask(const engine::AskRequest& request);

    static constexpr qsizetype kWholeTextUpTo = 1'000'000;
    static constexpr qsizetype kContext = 30'000;

    // Where the text area's text starts in the question's text, and whether it holds only part.
    qsizetype shownFrom() const { return m_shownFrom; }
    bool showsPart() const { return m_showsPart; }

    // The same window as a modal read-only view of a text, without answers or options.
    void showText(const QString& caption, const QString& text);

    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    void zoomMinus() { setZoom(m_zoom - kZoomStep); }
    void zoomPlus() { setZoom(m_zoom + kZoomStep); }
    void zoomReset() { setZoom(kNormalZoom); }

    bool wordWrap() const;
    void setWordWrap(bool on);

    QPlainTextEdit* textArea() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* addAnswer(const char* name, const QString& caption, engine::AskAnswer answer);
    bool loadText(const QString& text);
    bool showWhole(const engine::AskRequest& request);
    bool showPart(const engine::AskRequest& request);
    void setCaption(const QString& caption);
    void selectHighlight();
    void readOnlyToggled(bool readOnly);
    void setAnswersVisible(bool on);
    void placeOptions();

    QPlainTextEdit* m_text;
    QWidget* m_bottom;
    QWidget* m_options;
    QVBoxLayout* m_bottomLayout;
    QHBoxLayout* m_answerRow;
    QLabel* m_info;
    QLabel* m_image;
    QCheckBox* m_wrap;
    QCheckBox* m_readOnly;

    QString m_caption;            // the caption without its zoom suffix
    qsizetype m_highlightStart = 0;
    qsizetype m_highlightLength = 0;
    bool m_asking = false;        // a question is open (not the plain view)
    const engine::AskRequest* m_request = nullptr; // the open question
    qsizetype m_shownFrom = 0;
    bool m_showsPart = false;
    engine::AskAnswer m_answer = engine::AskAnswer::None;
    int m_zoom = kNormalZoom;
};

// The program's ask dialog: the first TForm2 created; one without parent is made on first use
// when the program has not created it.
TForm2* askDialog();

} // namespace quorvex::ui
