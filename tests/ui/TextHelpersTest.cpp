// The helpers around the find and replace editors: accent repair, the character code list, the
// trailing-blank warning, the editors' own shortcuts and plain-text paste.
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "engine/MarkerColours.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/specialdefs/SpecialDefinitions.h"
#include "ui/texthelpers/AccentRepairWatch.h"
#include "ui/texthelpers/CharCodes.h"
#include "ui/window/MemoEdit.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace quorvex;
using quorvex::test::ModalDriver;
using Watch = quorvex::ui::TAccentRepairWatch;

namespace {

// Builds QStrings from UTF-8 literals that hold Czech letters and combining marks.
QString u8(const char* text) { return QString::fromUtf8(text); }

class TextHelpers : public quorvex::test::WindowFixture {
protected:
    // Moves the cursor to the end before inserting, so each call adds text at the end as typing
    // would, wherever the cursor was left.
    void append(ui::TMemoEdit* memo, const QString& text) {
        QTextCursor cursor = memo->textCursor();
        cursor.movePosition(QTextCursor::End);
        memo->setTextCursor(cursor);
        memo->insertPlainText(text);
    }
};

// Answers the accent question with the button at `position` (1 "Opravit", 2 "Nechat být").
auto answerWith(int position, QString* title = nullptr) {
    return [position, title](ui::TMyDialog* d) {
        if (title) *title = d->windowTitle();
        // The button is picked by its index in findChildren order, and the positions 1 and 2 rely
        // on that order.
        d->findChildren<QPushButton*>().at(position - 1)->click();
    };
}

TEST_F(TextHelpers, AccentRepairAsksOnceAndKeepsTheAnswerUntilTheBoxIsEmptied) {
    ui::TMemoEdit* find = window->memo1();
    find->clear();
    ModalDriver<ui::TMyDialog> questions;
    QString title;
    questions.then(answerWith(1, &title));
    // An a followed by a combining acute is the mis-written accent that brings the question. After
    // "Opravit" it becomes the single character á.
    append(find, QString::fromUtf16(u"a\u0301"));
    EXPECT_EQ(questions.handled(), 1);
    EXPECT_EQ(title, "Opravit diakritiku");
    EXPECT_EQ(find->toPlainText(), u8("á"));
    EXPECT_EQ(Watch::of(find)->state(), Watch::Repair);

    // Repaired at once, without a question, and the text in between counts as no mark.
    append(find, "x");
    append(find, QString::fromUtf16(u"e\u030C"));
    // handled() stays at 1: with the Repair answer kept, no second question comes.
    EXPECT_EQ(questions.handled(), 1);
    EXPECT_EQ(find->toPlainText(), u8("áxě"));

    // Emptied, the box asks again; "Nechat být" leaves the text and holds as well.
    find->clear();
    // Clearing the box resets the watch to NotAsked, so the next mark asks again.
    EXPECT_EQ(Watch::of(find)->state(), Watch::NotAsked);
    questions.then(answerWith(2));
    append(find, QString::fromUtf16(u"U\u0301"));
    EXPECT_EQ(find->toPlainText(), QString::fromUtf16(u"U\u0301"));
    EXPECT_EQ(Watch::of(find)->state(), Watch::Leave);
    append(find, QString::fromUtf16(u"i\u0301"));
    // The second mark under Leave asks nothing, and its combining accent stays in the text as
    // typed.
    EXPECT_EQ(questions.handled(), 2);
    EXPECT_EQ(Watch::of(find)->state(), Watch::Leave);
}

TEST_F(TextHelpers, AccentRepairKeepsTheMarkerAndAsksInCzechInBothLanguages) {
    // The language is switched first; the title and label text checked below must still be Czech.
    window->langToClick();
    ui::TMemoEdit* find = window->memo1();
    find->setStyledText(StyledText::plain("ab"));
    window->specialDefinitions()->insertMarker(3);
    ModalDriver<ui::TMyDialog> questions;
    QString title;
    QString text;
    questions.then([&](ui::TMyDialog* d) {
        title = d->windowTitle();
        for (QLabel* label : d->findChildren<QLabel*>()) text += label->text();
        d->findChildren<QPushButton*>().first()->click();
    });
    QTextCursor cursor(find->document());
    cursor.setPosition(2);
    // A bare combining caron goes in at position 2, before the marker, in the editor's normal
    // format. The result must have the caron gone, » still at the end, and marker kind 3 still
    // readable.
    cursor.insertText(QString::fromUtf16(u"\u030C"), ui::TMemoEdit::normalFormat());
    EXPECT_EQ(title, "Opravit diakritiku");
    EXPECT_TRUE(text.contains(u8("chybně zapsaná diakritika"))) << text.toStdString();
    EXPECT_EQ(find->toPlainText(), u8("ab»"));
    EXPECT_EQ(engine::readSpecialDefinition(find->styledText()).kind, 3);
}

TEST_F(TextHelpers, CodeListSelectsAndChangesACharacter) {
    ui::TMemoEdit* find = window->memo1();
    find->setPlainText("abc");
    action("PopupMenu2", "showASC")->setChecked(true);
    auto* list = control<QListWidget>("ascii");

    ModalDriver<QInputDialog> input;
    QString title, prompt, prefilled;
    input.then([&](QInputDialog* d) {
        title = d->windowTitle();
        prompt = d->labelText();
        prefilled = d->textValue();
        d->setTextValue("65");
        d->accept();
    });
    // Item 2 is the third character, c, so the prompt names "3. znak:" and is prefilled with its
    // code 99. Entering 65 turns it into A, and the item is rewritten as "3:65 A".
    Q_EMIT list->itemDoubleClicked(list->item(2));
    EXPECT_EQ(find->toPlainText(), "abA");
    EXPECT_EQ(title, u8("Změnit znak"));
    EXPECT_EQ(prompt, "3. znak:");
    EXPECT_EQ(prefilled, "99");
    EXPECT_EQ(list->item(2)->text(), "3:65 A");

    // Anything but digits is refused with a message; the text stays.
    ModalDriver<QMessageBox> messages;
    QString shown;
    messages.then([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    input.then([](QInputDialog* d) {
        d->setTextValue("6x");
        d->accept();
    });
    // "6x" is refused, so the message appears and the text stays "abA".
    Q_EMIT list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(shown, u8("Zadejte pouze číselnou hodnotu"));
    EXPECT_EQ(find->toPlainText(), "abA");

    // The list counts line breaks as CR LF; a click selects the character it names.
    find->setPlainText("a\nb");
    // In "a\nb" the items are a, CR, LF, b. Item 3 selects b, and item 2, the LF, puts the
    // selection start at 1, the line break.
    Q_EMIT list->itemClicked(list->item(3));
    EXPECT_EQ(find->textCursor().selectedText(), "b");
    Q_EMIT list->itemClicked(list->item(2));
    EXPECT_EQ(find->textCursor().selectionStart(), 1);

    // Surrounding spaces are ignored and an empty string gives no value. A negative number gives
    // −1. 65601 is 65536 + 65, so only its low 16 bits, 65, are kept.
    EXPECT_EQ(ui::parseCharCode(" 66 "), 66);
    EXPECT_EQ(ui::parseCharCode(""), std::nullopt);
    EXPECT_EQ(ui::parseCharCode("-5"), -1);
    EXPECT_EQ(ui::parseCharCode("65601"), 65); // the low 16 bits
}

TEST_F(TextHelpers, CodeChangeKeepsTheMarkerAndSwitchesLanguage) {
    // After the language switch the code dialog's caption and prompt are in English. The marker of
    // kind 7 must survive the character change.
    window->langToClick();
    ui::TMemoEdit* find = window->memo1();
    find->setStyledText(StyledText::plain("xy"));
    window->specialDefinitions()->insertMarker(7);
    action("PopupMenu2", "showASC")->setChecked(true);
    auto* list = control<QListWidget>("ascii");
    ModalDriver<QInputDialog> input;
    QString title, prompt;
    input.then([&](QInputDialog* d) {
        title = d->windowTitle();
        prompt = d->labelText();
        d->setTextValue("122");
        d->accept();
    });
    Q_EMIT list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(title, "Change char");
    EXPECT_EQ(prompt, "New char:");
    EXPECT_EQ(find->toPlainText(), u8("zy»"));
    EXPECT_EQ(engine::readSpecialDefinition(find->styledText()).kind, 7);
}

TEST_F(TextHelpers, TrailingBlankWarningCountsAndExplainsOnce) {
    QAction* option = action("PopupMenu2", "mazat_mezery");
    auto* warning = control<QLabel>("memo2_img_warning");
    // Two lines each end in two spaces and a tab, so the warning's count is 2 × 3 = 6.
    window->memo2()->setPlainText(u8("x  \t\ny  \t\nz"));
    ModalDriver<QMessageBox> messages;
    QString shown;
    messages.then([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    // The first trigger shows the explanation once and flags the trailing blanks. The editor text
    // is left as it was.
    option->trigger();
    EXPECT_TRUE(shown.startsWith(u8("Automaticky vymaže mezery a tabulátory")));
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->toolTip(), u8("V textu bylo automaticky odstraněno 6 mezer na konci řádků."));
    EXPECT_EQ(window->memo2()->toPlainText(), u8("x  \t\ny  \t\nz")); // the text itself stays

    // The warning follows the current text: it is hidden for "clean", shown again for "a ", and
    // hidden when the option is triggered off.
    window->memo2()->setPlainText("clean");
    EXPECT_TRUE(warning->isHidden());
    window->memo2()->setPlainText("a ");
    EXPECT_FALSE(warning->isHidden());
    option->trigger();
    EXPECT_TRUE(warning->isHidden());
    option->trigger(); // the second time on: no message
    EXPECT_EQ(messages.handled(), 1);
}

TEST_F(TextHelpers, ProgramShortcutsWinOverTheEditingKeys) {
    for (ui::TMemoEdit* memo : {window->memo1(), window->memo2()}) {
        for (const Qt::Key key : {Qt::Key_K, Qt::Key_D}) {
            // A ShortcutOverride that stays unaccepted lets the window's Ctrl+K and Ctrl+D
            // shortcuts fire instead of the editor consuming the keys.
            QKeyEvent override(QEvent::ShortcutOverride, key, Qt::ControlModifier);
            override.setAccepted(false);
            QApplication::sendEvent(memo, &override);
            EXPECT_FALSE(override.isAccepted()) << memo->objectName().toStdString() << " " << key;
        }
    }
    // The replace editor's menu hides "Zobrazit ASCII"; its key still shows the list instead of
    // deleting text.
    window->prepareEditorMenu(window->memo2());
    window->memo2()->setPlainText("keep this");
    QAction* showAscii = action("PopupMenu2", "showASC");
    ASSERT_FALSE(showAscii->isChecked());
    // Ctrl+K must check the showASC action and leave "keep this" untouched.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    QApplication::sendEvent(window->memo2(), &press);
    EXPECT_TRUE(showAscii->isChecked());
    EXPECT_EQ(window->memo2()->toPlainText(), "keep this");
}

TEST_F(TextHelpers, DroppedAndPastedTextArrivesPlainInTheEditorsStyle) {
    ui::TMemoEdit* find = window->memo1();
    find->clear();
    QMimeData data;
    data.setHtml("<b style='color:#00ff00'>bold</b>");
    data.setText("bold");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drag-enter is sent first, because a widget normally accepts a drop only after accepting
    // the enter for it.
    QApplication::sendEvent(find->viewport(), &enter);
    QApplication::sendEvent(find->viewport(), &drop);
    const StyledText text = find->styledText();
    EXPECT_EQ(text.text, "bold");
    for (const StyleRun& run : text.runs) {
        // Every run must carry either no colour or the normal find colour, and none may be bold.
        // The HTML's green bold styling must not arrive.
        EXPECT_EQ(run.colour.value_or(engine::kNormalFindColour), engine::kNormalFindColour);
        EXPECT_FALSE(run.bold);
    }
}

} // namespace
