/*
 * Builds the question window with a fixed pixel layout: an optional icon, an unwrapped label, and
 * the chosen standard buttons in `kButtonOrder` with the caller's captions laid on them in turn.
 * The window's size follows from the text and the button row. A button click sets the 1-based
 * answer, and Esc clicks Cancel, No or OK, whichever is present first. `MyDialog` and
 * `showMsgLocale` check the shared unattended flag that `setUnattended` sets. When it is on, no
 * window opens: the message is logged and a preset answer is returned instead.
 */
#include "ui/dialogs/MyDialog.h"

#include "core/Printable.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvex::ui {

namespace {

struct ButtonKind {
    StdButton flag;
    const char* name;
};

// Left-to-right order of the standard buttons; the names are the buttons' object names and the
// captions used when a caller passes too few.
constexpr std::array<ButtonKind, 12> kButtonOrder{{
    {mbYes, "Yes"},
    {mbNo, "No"},
    {mbOK, "OK"},
    {mbCancel, "Cancel"},
    {mbAbort, "Abort"},
    {mbRetry, "Retry"},
    {mbIgnore, "Ignore"},
    {mbAll, "All"},
    {mbNoToAll, "NoToAll"},
    {mbYesToAll, "YesToAll"},
    {mbHelp, "Help"},
    {mbClose, "Close"},
}};

// Sizes are in pixels; `kMaxSize` caps both the window's width and its height.
constexpr int kButtonHeight = 25;
constexpr int kButtonMinWidth = 75;
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kMinWidth = 230;
constexpr int kMaxSize = 900;
constexpr int kMinHeight = 99;

// Messages arrive with CR LF, LF CR or a lone CR between lines; the label wants LF.
QString normalisedBreaks(const QString& text) {
    QString t = text;
    // The order matters: LF CR and CR LF are handled before the lone CR. Otherwise "a\r\nb" would
    // get two breaks instead of one.
    t.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString withoutAccelerators(QString caption) {
    // A doubled "&&" is parked on a placeholder so it survives removing the single accelerator
    // marks. "Save && &Quit" becomes "Save & Quit".
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

QStyle::StandardPixmap iconFor(DlgType type) {
    switch (type) {
    case DlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case DlgType::Error: return QStyle::SP_MessageBoxCritical;
    case DlgType::Information: return QStyle::SP_MessageBoxInformation;
    case DlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case DlgType::Custom: break;
    }
    return QStyle::SP_CustomBase;
}

bool g_unattended = false;

// A message as one log line: its line breaks become " | ", other control characters escapes.
QString asOneLine(const QString& text) {
    // Empty lines are dropped, so "a\n\nb" is logged as "a | b".
    const QStringList lines = normalisedBreaks(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return printable(lines.join(QStringLiteral(" | ")));
}

void logMessage(const QString& caption, const QString& text) {
    // The caption appears in quotes only when there is one.
    const QString quoted = caption.isEmpty() ? QString() : QStringLiteral(" \"") + printable(caption) + QLatin1Char('"');
    zapis_log_locale(QString::fromUtf8("bez obsluhy, zpráva") + quoted + QStringLiteral(": ") + asOneLine(text),
                     QStringLiteral("unattended, message") + quoted + QStringLiteral(": ") + asOneLine(text), true);
}

// `answerCaption` is empty for a question closed without a button.
void logAnswer(const QString& caption, const QString& text, const std::optional<QString>& answerCaption) {
    const QString head = QStringLiteral(" \"") + printable(caption) + QStringLiteral("\": ") + asOneLine(text);
    if (!answerCaption) {
        zapis_log_locale(QString::fromUtf8("bez obsluhy, otázka") + head + QString::fromUtf8(" -> zavřeno bez odpovědi"),
                         QStringLiteral("unattended, question") + head + QStringLiteral(" -> closed without an answer"),
                         true);
    } else {
        const QString answer = QStringLiteral("\"") + printable(*answerCaption) + QLatin1Char('"');
        zapis_log_locale(QString::fromUtf8("bez obsluhy, otázka") + head + QString::fromUtf8(" -> odpověď ") + answer,
                         QStringLiteral("unattended, question") + head + QStringLiteral(" -> answered ") + answer, true);
    }
}

} // namespace

void setUnattended(bool on) { g_unattended = on; }

bool unattended() { return g_unattended; }

TMyDialog::TMyDialog(const QString& DlgCaption, const QString& DlgText, int vyska, const QStringList& DlgButtons,
                     DlgType type, StdButtons buttons, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("MyDialog"));
    setWindowTitle(DlgCaption);
    // The title bar shows only the close button, with no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    const bool hasIcon = type != DlgType::Custom;
    int labelX = kMargin;
    if (hasIcon) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(style()->standardIcon(iconFor(type), nullptr, this).pixmap(kIconSize, kIconSize));
        image->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
        labelX = kMargin + kIconSize + kMargin;
    }

    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("Message"));
    message->setTextFormat(Qt::PlainText); // paths and user texts are never markup
    message->setWordWrap(false);
    message->setText(normalisedBreaks(DlgText));
    const QSize textSize = message->sizeHint();
    // A one-line text sits level with the icon; a longer one starts at the icon's top.
    const int labelY = hasIcon && textSize.height() < kIconSize ? kMargin + (kIconSize - textSize.height()) / 2 : kMargin;
    message->setGeometry(labelX, labelY, textSize.width(), textSize.height());

    // Width from the text written in one line; room for the icon unless there is none.
    int width = std::clamp(textSize.width() + (hasIcon ? 120 : 10), kMinWidth, kMaxSize);
    // The whole label must fit, also where the fonts run wider than the rule expects.
    width = std::max(width, std::min(kMaxSize, labelX + textSize.width() + kMargin + kFrameWidth));

    // A non-zero `vyska` overrides the height taken from the text; either way it is clamped to
    // 99..900.
    int height = vyska != 0 ? vyska : textSize.height() + 120;
    height = std::clamp(height, kMinHeight, kMaxSize);
    // The buttons sit 75 above the window's bottom edge; move them down (within the maximum)
    // rather than over the text.
    const int contentBottom = std::max(labelY + textSize.height(), hasIcon ? kMargin + kIconSize : 0) + 12;
    if (height - 75 < contentBottom) height = std::min(kMaxSize, contentBottom + 75);
    const int buttonTop = height - 75;

    const bool czech = !englishActive();
    QPushButton* defaultButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* yesButton = nullptr;
    QPushButton* retryButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* noButton = nullptr;
    int x = 20;
    int lastWidth = 0;
    for (const ButtonKind& kind : kButtonOrder) {
        if ((buttons & kind.flag) == 0) continue;
        const int position = static_cast<int>(m_buttons.size()) + 1;
        // `position` counts only the buttons created so far. So the caller's n-th caption goes to
        // the n-th button present, whichever flags those are. Missing captions fall back to the
        // button's name.
        QString caption = position <= DlgButtons.size() ? DlgButtons[position - 1] : QString::fromLatin1(kind.name);
        // Only the exact captions "&Yes" and "&No" are swapped; other captions are shown as given.
        if (czech && caption == QLatin1String("&Yes")) caption = QStringLiteral("&Ano");
        if (czech && caption == QLatin1String("&No")) caption = QStringLiteral("&Ne");

        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(kind.name));
        button->setAutoDefault(true);
        // The width is measured without '&' marks, because those are not drawn.
        const int w = std::max(kButtonMinWidth, button->fontMetrics().horizontalAdvance(withoutAccelerators(caption)) + 24);
        button->setGeometry(x, buttonTop, w, kButtonHeight);
        connect(button, &QPushButton::clicked, this, [this, position] {
            // The answer is stored before `done`, so `answer()` reads it after `exec` returns.
            // Closing by the title bar leaves -1.
            m_answer = position;
            done(position);
        });
        x += w + 12;
        lastWidth = w;
        m_buttons.append(button);

        switch (kind.flag) {
        case mbOK: okButton = button; break;
        case mbYes: yesButton = button; break;
        case mbRetry: retryButton = button; break;
        case mbCancel: cancelButton = button; break;
        case mbNo: noButton = button; break;
        default: break;
        }
    }
    if (!m_buttons.isEmpty() && width + 20 < x + lastWidth) width = x + lastWidth + 20;
    if (m_buttons.size() == 1) {
        QPushButton* only = m_buttons.front();
        // The only button is centred and then shifted 5 left. In a 420 window a 75-wide button
        // gets 210 - 38 - 5 = 167.
        const int left = static_cast<int>(std::lround(width / 2.0) - std::lround(only->width() / 2.0)) - 5;
        only->move(left, buttonTop);
    }

    // Enter falls on OK, else Yes, else Retry. Esc takes Cancel, else No, else OK.
    defaultButton = okButton != nullptr ? okButton : yesButton != nullptr ? yesButton : retryButton;
    m_escapeButton = cancelButton != nullptr ? cancelButton : noButton != nullptr ? noButton : okButton;
    if (defaultButton != nullptr) {
        defaultButton->setDefault(true);
        defaultButton->setFocus();
    } else if (!m_buttons.isEmpty()) {
        m_buttons.front()->setFocus();
    }

    m_designSize = QSize(width, height);
    // The fixed size is the client area; `designSize` keeps the full size, frame included.
    setFixedSize(width - kFrameWidth, height - kFrameHeight);
}

int TMyDialog::answer() const { return m_answer; }

QSize TMyDialog::designSize() const { return m_designSize; }

void TMyDialog::keyPressEvent(QKeyEvent* event) {
    // Only a plain Esc is taken here; Esc with modifiers and all other keys go to `QDialog`.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc is a button of its own here; without one it does nothing (it never answers -1).
        if (m_escapeButton != nullptr) m_escapeButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int MyDialog(const QString& DlgCaption, const QString& DlgText, int vyska, const QStringList& DlgButtons,
             DlgType type, StdButtons buttons, QWidget* parent, std::optional<int> unattendedAnswer) {
    if (g_unattended) {
        int buttonCount = 0;
        for (const ButtonKind& kind : kButtonOrder)
            if ((buttons & kind.flag) != 0) ++buttonCount;
        // With no preset answer, a window with a single button is treated as a message: it is
        // logged and answered 1.
        if (!unattendedAnswer && buttonCount == 1) {
            logMessage(DlgCaption, DlgText);
            return 1;
        }
        const int answer = unattendedAnswer.value_or(-1);
        // A missing preset answer, or one outside 1..the number of buttons, counts as closed
        // without an answer.
        if (answer < 1 || answer > buttonCount) {
            logAnswer(DlgCaption, DlgText, std::nullopt);
            return -1;
        }
        logAnswer(DlgCaption, DlgText,
                  withoutAccelerators(answer <= DlgButtons.size() ? DlgButtons[answer - 1] : QString::number(answer)));
        return answer;
    }
    TMyDialog dialog(DlgCaption, DlgText, vyska, DlgButtons, type, buttons,
                     parent != nullptr ? parent : QApplication::activeWindow());
    dialog.exec();
    return dialog.answer();
}

void showMsgLocale(const QString& cs, const QString& en) {
    if (g_unattended) {
        // Unattended, the message is logged without a caption, in the active language.
        logMessage(QString(), englishActive() ? en : cs);
        return;
    }
    QMessageBox box;
    box.setObjectName(QStringLiteral("showMsgLocale"));
    box.setWindowTitle(QStringLiteral("Quorvex"));
    box.setIcon(QMessageBox::NoIcon);
    // Plain text, so paths and user texts in the message are never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(englishActive() ? en : cs);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace quorvex::ui
