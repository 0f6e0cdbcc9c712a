/*
 * Checks how TMyDialog orders and captions its buttons, sizes itself from its text within fixed
 * bounds, and turns Enter, Esc, the title-bar close and clicks into answers, and checks that
 * showMsgLocale shows one language's text as plain text. Dialogs run with exec() are answered by a
 * ModalDriver: its timer fires inside the modal event loop and hands the active window to the
 * queued action, so each action must be queued before exec() or showMsgLocale is called. Tests
 * that depend on language register a QLabel whose text picks the captions, and they register
 * nullptr before they end.
 */
#include "ModalDriver.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/dialogs/MyDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

using quorvex::test::ModalDriver;
using namespace quorvex::ui;

namespace {

// Sorting by x makes the list indexes follow the left-to-right order on screen rather than the
// order findChildren returns them in.
QList<QPushButton*> buttonsOf(const QWidget& dialog) {
    QList<QPushButton*> list = dialog.findChildren<QPushButton*>();
    std::sort(list.begin(), list.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return list;
}

// sendEvent delivers both events synchronously, so the target has handled the key before press
// returns.
void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// The backup-failure question: four standard buttons, Retry is the default, No answers Esc.
TMyDialog* backupQuestion() {
    // The caller owns the returned dialog. The captions are given in the standard order No, Abort,
    // Retry, Ignore, so each caption lands on the button it names.
    return new TMyDialog(QStringLiteral("Chyba zálohování"), QStringLiteral("Soubor nelze zálohovat."), 140,
                         {QStringLiteral("Ignorovat"), QStringLiteral("Zkusit znovu"),
                          QStringLiteral("Vypnout zálohování"), QStringLiteral("Přerušit nahrazování")},
                         DlgType::Confirmation, mbNo | mbAbort | mbRetry | mbIgnore);
}

} // namespace

TEST(MyDialog, FourButtonFormAnswersEnterEscAndClose) {
    struct Case {
        const char* how;
        std::function<void(TMyDialog*)> act;
        int expected;
    };
    // Answers follow the 1-based position in the row No, Abort, Retry, Ignore. Enter triggers the
    // default Retry and gives 3, Esc gives No, which is 1, Ignore as the fourth button gives 4,
    // and closing gives -1. Enter goes to the focus widget when there is one, because that is
    // where a real key press would arrive.
    const Case cases[] = {
        {"Enter", [](TMyDialog* d) { press(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return); }, 3},
        {"Esc", [](TMyDialog* d) { press(d, Qt::Key_Escape); }, 1},
        {"title-bar close", [](TMyDialog* d) { d->close(); }, -1},
        {"fourth button", [](TMyDialog* d) { buttonsOf(*d).at(3)->click(); }, 4},
    };
    for (const Case& c : cases) {
        // Each case gets a new dialog and driver, so a driver never sees a window it already
        // answered in an earlier case.
        std::unique_ptr<TMyDialog> dialog(backupQuestion());
        ModalDriver<TMyDialog> driver;
        driver.then(c.act);
        dialog->exec();
        EXPECT_EQ(dialog->answer(), c.expected) << c.how;
    }
}

TEST(MyDialog, ButtonsComeInStandardOrderWithCallerCaptions) {
    // Passed in any order, the set is laid out Yes, No, OK, Cancel, Abort, Retry, Ignore, ...
    TMyDialog d(QStringLiteral("Obnovit nastavení"), QStringLiteral("?"), 140,
                {QStringLiteral("Zachovat"), QStringLiteral("Smazat"), QStringLiteral("Přerušit")},
                DlgType::Confirmation, mbAbort | mbYes | mbNo);
    const QList<QPushButton*> buttons = buttonsOf(d);
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->objectName(), QStringLiteral("Yes"));
    EXPECT_EQ(buttons[1]->objectName(), QStringLiteral("No"));
    EXPECT_EQ(buttons[2]->objectName(), QStringLiteral("Abort"));
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Zachovat"));
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("Přerušit"));
    EXPECT_TRUE(buttons[0]->isDefault());

    // From x = 20, 12 apart, tops 75 above the window's bottom edge.
    EXPECT_EQ(buttons[0]->x(), 20);
    // geometry().right() is x + width - 1, so the next button starts at right + 1 + 12. For
    // example, a button at x 20 with width 75 puts the next one at 107.
    EXPECT_EQ(buttons[1]->x(), buttons[0]->geometry().right() + 1 + 12);
    EXPECT_EQ(buttons[2]->x(), buttons[1]->geometry().right() + 1 + 12);
    for (QPushButton* b : buttons) {
        // The tops are measured against designSize(), not height(). The bottom edge is only
        // required to stay inside the actual window.
        EXPECT_EQ(b->y(), d.designSize().height() - 75);
        EXPECT_GE(b->width(), 75);
        EXPECT_LE(b->geometry().bottom(), d.height());
    }
}

TEST(MyDialog, CzechShowsAnoAndNeOnlyForTheAcceleratedCaptions) {
    QLabel langTo(QStringLiteral("en"));
    registerLanguageLabel(&langTo);
    auto captions = [] {
        TMyDialog d(QStringLiteral("x"), QStringLiteral("y"), 140, {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Yes")},
                    DlgType::Confirmation, mbYes | mbNo | mbOK);
        QStringList out;
        for (QPushButton* b : buttonsOf(d)) out << b->text();
        return out;
    };
    // While the label reads "en", only the captions that carry an accelerator are swapped for
    // "&Ano" and "&Ne". The plain "Yes" stays unchanged either way.
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("&Ano"), QStringLiteral("&Ne"), QStringLiteral("Yes")}));
    langTo.setText(QStringLiteral("cs"));
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Yes")}));
    registerLanguageLabel(nullptr);
}

TEST(MyDialog, WidthFollowsTheTextWithinItsBounds) {
    auto make = [](const QString& text, DlgType type) {
        return std::make_unique<TMyDialog>(QStringLiteral("c"), text, 140, QStringList{QStringLiteral("OK")}, type, mbOK);
    };
    // A short text gets the minimum width of 230, and a 400-character text is capped at 900.
    EXPECT_EQ(make(QStringLiteral("Hi"), DlgType::Confirmation)->designSize().width(), 230);
    EXPECT_EQ(make(QString(400, QLatin1Char('W')), DlgType::Warning)->designSize().width(), 900);

    const QString medium = QStringLiteral("Chcete pokračovat od začátku souboru? Opravdu?");
    auto d = make(medium, DlgType::Information);
    const int textWidth = d->findChild<QLabel*>(QStringLiteral("Message"))->width();
    // This guard makes sure the text really pushes the width above the 230 minimum. Otherwise the
    // next check could pass on the minimum alone.
    ASSERT_GT(textWidth + 120, 230);
    EXPECT_EQ(d->designSize().width(), textWidth + 120);

    // Without an icon the text still fits inside the window.
    auto custom = make(medium + medium, DlgType::Custom);
    // The Custom type creates no "Image" label, so the text takes the icon's place but must still
    // end inside the window.
    const QLabel* label = custom->findChild<QLabel*>(QStringLiteral("Message"));
    EXPECT_EQ(custom->findChild<QLabel*>(QStringLiteral("Image")), nullptr);
    EXPECT_LE(label->geometry().right(), custom->width());
}

TEST(MyDialog, ButtonRowWidensTheWindowAndASingleButtonIsCentred) {
    TMyDialog wide(QStringLiteral("Chyba zálohování"), QStringLiteral("?"), 140,
                   {QStringLiteral("Ignorovat"), QStringLiteral("Zkusit znovu"), QStringLiteral("Vypnout zálohování"),
                    QStringLiteral("Přerušit nahrazování")},
                   DlgType::Confirmation, mbNo | mbAbort | mbRetry | mbIgnore);
    // Four long captions would overflow a window sized only from the short text, so the row itself
    // has to widen the window past its last button.
    const QPushButton* last = buttonsOf(wide).back();
    EXPECT_GT(wide.width(), last->geometry().right());

    TMyDialog single(QStringLiteral("Statistika souborů"), QStringLiteral("123 souborů"), 160, {QStringLiteral("OK")},
                     DlgType::Custom, mbOK);
    const QPushButton* ok = buttonsOf(single).front();
    // A tolerance of 1 allows for integer halving of odd widths.
    EXPECT_NEAR(ok->geometry().center().x(), single.width() / 2, 1);
}

TEST(MyDialog, HeightFromCallerOrTextAndButtonsNeverCoverTheText) {
    const QStringList ok{QStringLiteral("OK")};
    // A given height is kept as it is, and 5000 is capped at 900.
    EXPECT_EQ(TMyDialog(QStringLiteral("c"), QStringLiteral("t"), 140, ok, DlgType::Warning, mbOK).designSize().height(), 140);
    EXPECT_EQ(TMyDialog(QStringLiteral("c"), QStringLiteral("t"), 5000, ok, DlgType::Warning, mbOK).designSize().height(), 900);

    // Height 0 takes the text's height; the buttons stay inside the window.
    TMyDialog automatic(QStringLiteral("c"), QStringLiteral("one line"), 0, ok, DlgType::Custom, mbOK);
    const QPushButton* button = buttonsOf(automatic).front();
    EXPECT_GE(button->y(), 0);
    EXPECT_LE(button->geometry().bottom(), automatic.height());

    // A list with LF CR line ends, taller than the caller's estimate: shown as lines, above the buttons.
    QString list = QStringLiteral("Obnovit následujících 30 souborů:\n\r");
    // Each entry ends in "\n\r", which makes 31 lines including the header. The estimate below is
    // 130 + 12 * 31 = 502, but the text must still sit above the buttons and keep no '\r'.
    for (int i = 0; i < 30; ++i) list += QStringLiteral("/home/user/file%1.txt\n\r").arg(i);
    TMyDialog restore(QStringLiteral("Obnovení souborů"), list, 130 + 12 * 31,
                      {QStringLiteral("Ano"), QStringLiteral("Ne")}, DlgType::Confirmation, mbYes | mbNo);
    const QLabel* label = restore.findChild<QLabel*>(QStringLiteral("Message"));
    EXPECT_FALSE(label->text().contains(QLatin1Char('\r')));
    EXPECT_LT(label->geometry().bottom(), buttonsOf(restore).front()->y());
    EXPECT_LE(buttonsOf(restore).front()->geometry().bottom(), restore.height());
}

// With the label reading "cs", the English text is expected, and PlainText format means "<b>" is
// shown literally rather than as bold.
TEST(MyDialog, MessageBoxShowsTheActiveLanguageAsPlainText) {
    QLabel langTo(QStringLiteral("cs"));
    registerLanguageLabel(&langTo);
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    ModalDriver<QMessageBox> driver;
    driver.then([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    // showMsgLocale blocks until the box closes. The driver records the box's title, text and
    // format, then clicks OK, and handled() == 1 shows exactly one box was shown.
    showMsgLocale(quorvex::LocalText{QStringLiteral("Seznam výsledků je prázdný"), QStringLiteral("The <b>results</b> list is empty")});
    registerLanguageLabel(nullptr);
    EXPECT_EQ(driver.handled(), 1);
    EXPECT_EQ(title, QStringLiteral("Quorvex"));
    EXPECT_EQ(text, QStringLiteral("The <b>results</b> list is empty"));
    EXPECT_EQ(format, Qt::PlainText);
}
