#pragma once

#include "core/LocalText.h"
#include "core/Question.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>

#include <optional>

class QKeyEvent;
class QPushButton;

namespace quorvex::ui {

// Kind of the standard message window; decides the icon (Custom has none). The same kinds and
// buttons as the questions workers put through their hosts, so those map one to one.
using DlgType = Question::Kind;

// Standard buttons. Whatever set a caller passes, the buttons are created in this order from
// left to right, and the caller's captions are laid on them in that order.
enum StdButton : unsigned {
    mbYes = Question::Yes,
    mbNo = Question::No,
    mbOK = Question::OK,
    mbCancel = Question::Cancel,
    mbAbort = Question::Abort,
    mbRetry = Question::Retry,
    mbIgnore = Question::Ignore,
    mbAll = Question::All,
    mbNoToAll = Question::NoToAll,
    mbYesToAll = Question::YesToAll,
    mbHelp = Question::Help,
    mbClose = Question::Close,
};
using StdButtons = unsigned;

// The question window with caller-chosen button captions. It is built completely by the
// constructor (so its geometry can be inspected without showing it); exec() shows it modally.
// answer() is the 1-based position of the button that closed it, or -1 when it was closed
// any other way.
class TMyDialog : public QDialog {
    Q_OBJECT
public:
    TMyDialog(const QString& DlgCaption, const QString& DlgText, int vyska, const QStringList& DlgButtons,
              DlgType type, StdButtons buttons, QWidget* parent = nullptr);
    int answer() const;

    // The window's size by the layout rules, title bar and borders included (the client area is
    // this less kFrameWidth x kFrameHeight).
    QSize designSize() const;
    static constexpr int kFrameWidth = 10;
    static constexpr int kFrameHeight = 30;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<QPushButton*> m_buttons;
    QPushButton* m_escapeButton = nullptr;
    QSize m_designSize;
    int m_answer = -1;
};

// Nobody is at the screen: the program was started to end after its run ("-close"), driven by
// another program. Every box then goes to the log instead of waiting for a person: a message
// is logged and taken as read, a question gets its safe answer and a log line naming it.
void setUnattended(bool on);
bool unattended();

// Shows TMyDialog modally and returns its answer. Unattended, nothing is shown: the answer is
// `unattendedAnswer` when given (the one that changes nothing or stops), else 1 for a dialog
// with one button (a message, read) and -1 (closed) for a question.
int MyDialog(const QString& DlgCaption, const QString& DlgText, int vyska, const QStringList& DlgButtons,
             DlgType type, StdButtons buttons, QWidget* parent = nullptr,
             std::optional<int> unattendedAnswer = std::nullopt);

// The plain message box titled "Quorvex" with one OK button, centred on the screen; shows the
// text of the active language. Unattended, the text is logged instead.
void showMsgLocale(const QString& cs, const QString& en);
inline void showMsgLocale(const LocalText& text) { showMsgLocale(text.cs, text.en); }

} // namespace quorvex::ui
