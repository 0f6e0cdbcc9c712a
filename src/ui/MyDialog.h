#pragma once

#include "core/LocalText.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>

class QKeyEvent;
class QPushButton;

namespace quorvex::ui {

// Kind of the standard message window; decides the icon (Custom has none).
enum class DlgType { Warning, Error, Information, Confirmation, Custom };

// Standard buttons. Whatever set a caller passes, the buttons are created in this order from
// left to right, and the caller's captions are laid on them in that order.
enum StdButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
    mbClose = 1u << 11,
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

// Shows TMyDialog modally and returns its answer.
int MyDialog(const QString& DlgCaption, const QString& DlgText, int vyska, const QStringList& DlgButtons,
             DlgType type, StdButtons buttons, QWidget* parent = nullptr);

// The plain message box titled "Quorvex" with one OK button, centred on the screen; shows the
// text of the active language.
void showMsgLocale(const QString& cs, const QString& en);
inline void showMsgLocale(const LocalText& text) { showMsgLocale(text.cs, text.en); }

} // namespace quorvex::ui
