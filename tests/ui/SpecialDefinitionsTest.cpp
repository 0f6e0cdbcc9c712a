// The special-definitions window as the user meets it: opened from "speciální výběr", its insert
// buttons putting markers into the find editor, its enable rules, its checks, and runs that read
// its values.
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "engine/MarkerColours.h"
#include "support/TempDir.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/results/ResultsPanel.h"
#include "ui/specialdefs/NumberValidator.h"
#include "ui/specialdefs/SpecialDefinitions.h"
#include "ui/specialdefs/TForm3.h"
#include "ui/window/MemoEdit.h"
#include "ui/window/ReplaceCommand.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace quorvex;
using quorvex::test::ModalDriver;
using quorvex::test::TempDir;

namespace {

// Turns UTF-8 literals, such as Czech texts and the » marker, into QString.
QString u8(const char* text) { return QString::fromUtf8(text); }

class SpecialDefinitions : public quorvex::test::DataWindowFixture {
protected:
    // The dialog exists without being opened, so fields can be filled before the window is shown.
    ui::TForm3* dialog() { return window->specialDefinitions()->dialog(); }
    template <typename T = QWidget>
    T* field(const char* name) {
        // A missing child records a failure but still returns nullptr to the caller.
        T* found = dialog()->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The find editor holds `text` with the caret after `caret` characters.
    void setFind(const QString& text, int caret) {
        // Plain text drops any marker styling. The caret is a character index, in which a line
        // break counts as one.
        window->memo1()->setStyledText(StyledText::plain(text));
        QTextCursor cursor = window->memo1()->textCursor();
        cursor.setPosition(caret);
        window->memo1()->setTextCursor(cursor);
    }

    // Opens the window with "speciální výběr"; `inside` acts on it while it is shown.
    void openWith(std::function<void(ui::TForm3*)> inside) {
        // The driver handles the modal TForm3 that the btn_sd click opens. The click returns only
        // after `inside` has closed it, and handled() == 1 checks it appeared exactly once.
        ModalDriver<ui::TForm3> driver;
        driver.then(std::move(inside));
        control<QPushButton>("btn_sd")->click();
        EXPECT_EQ(driver.handled(), 1);
    }

    void insertKind(int kind) {
        openWith([kind](ui::TForm3* d) { d->insertButton(kind)->click(); });
    }

    void typeKey(QChar c) {
        // Key code 0 with text c, so the editor inserts the character at the caret.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(window->memo1(), &press);
    }

    bool runToEnd() {
        // Starts the run with Button3, then pumps events in 20 ms slices until runFinished or 20
        // seconds, and returns false on timeout.
        bool ended = false;
        auto connection = QObject::connect(window->replaceCommand(), &ui::TReplaceCommand::runFinished,
                                           [&ended] { ended = true; });
        control<QPushButton>("Button3")->click();
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Disconnecting stops the lambda from touching `ended` after this function returns.
        QObject::disconnect(connection);
        return ended;
    }

    QString resultCell(int row, int column) {
        QTableWidgetItem* item = window->resultsPanel()->table()->item(row, column);
        // A cell with no item reads as an empty string.
        return item ? item->text() : QString();
    }

    TempDir files;
};

// One insert button: the kind, the expected find text and the 0-based index of the marker in it.
struct InsertCase {
    int kind;
    const char* text;   // the find editor afterwards
    int markerIndex;    // where the marker stands in it (0-based)
};

// The find editor holds "abc" with the caret after "a"; the fields hold what setFields() puts in.
constexpr InsertCase kInserts[] = {
    {1, "a»ENDbc", 1},  // at the caret, followed by the "up to" text
    {2, "a»bc", 1},     // at the caret
    {3, "abc»", 3},     // appended
    {4, "abc»", 3},
    {5, "»", 0},        // the find text becomes the marker
    {6, "»", 0},
    {7, "abc»", 3},
    {8, "[0-9]+»", 6},  // the pattern and the marker
    {9, "abc»", 3},
};

TEST_F(SpecialDefinitions, EachInsertButtonPutsItsMarkerIntoTheFindText) {
    // Fields for kinds that need text, so that every insert succeeds.
    field<QLineEdit>("Edit1")->setText("END");
    field<QLineEdit>("Edit2")->setText("zz");
    field<QLineEdit>("Edit4")->setText("[0-9]+");
    field<QLineEdit>("Edit5")->setText("2");
    for (const InsertCase& c : kInserts) {
        SCOPED_TRACE(c.kind);
        setFind("abc", 1);
        ASSERT_EQ(dialog()->shownDefinition(), 0);
        insertKind(c.kind);

        const StyledText find = window->memo1()->styledText();
        EXPECT_EQ(find.text, u8(c.text));
        const Rgb colour = engine::markerColour(c.kind);
        // `at` is the start of the current run. The run covering markerIndex must be one bold
        // character in the kind's colour, and every other run is normal, with no colour counting
        // as normal. For kind 1, "a»ENDbc" has its marker at index 1.
        qsizetype at = 0;
        for (const StyleRun& run : find.runs) {
            const bool marker = at <= c.markerIndex && c.markerIndex < at + run.length;
            if (marker) {
                EXPECT_EQ(run.length, 1);
                EXPECT_EQ(run.colour, colour);
                EXPECT_TRUE(run.bold);
            } else {
                EXPECT_EQ(run.colour.value_or(engine::kNormalFindColour), engine::kNormalFindColour) << "run at " << at;
                EXPECT_FALSE(run.bold) << "run at " << at;
            }
            at += run.length;
        }
        // The run's reader finds the same definition.
        const engine::SpecialDefinition read = engine::readSpecialDefinition(find);
        EXPECT_EQ(read.kind, c.kind);
        // The reader's marker position is 1-based: index 1 gives 2, and kind 8's index 6 gives 7.
        EXPECT_EQ(read.markerPos, c.markerIndex + 1);
        EXPECT_EQ(window->specialColour(), colour);
        // The kind's label takes the marker colour.
        EXPECT_EQ(dialog()->kindLabel(c.kind)->palette().color(QPalette::WindowText), QColor(colour.r, colour.g, colour.b));

        // What is typed after the marker is ordinary text again.
        QTextCursor cursor = window->memo1()->textCursor();
        // Typing at the end, after the marker, must not continue the marker's style.
        cursor.movePosition(QTextCursor::End);
        window->memo1()->setTextCursor(cursor);
        typeKey(QLatin1Char('q'));
        const StyleRun last = window->memo1()->styledText().runs.last();
        EXPECT_EQ(last.colour.value_or(engine::kNormalFindColour), engine::kNormalFindColour);
        EXPECT_FALSE(last.bold);

        // Clears the definition and the editor before the next kind.
        dialog()->showDefinition(0);
        window->memo1()->clear();
    }
}

TEST_F(SpecialDefinitions, EnableRulesFollowTheDefinition) {
    // The state with no definition: Button0 disabled, every insert button and input enabled, every
    // kind label grey (128, 128, 128), and no special colour.
    auto expectNoDefinition = [this] {
        EXPECT_FALSE(field<QPushButton>("Button0")->isEnabled());
        for (int k = 1; k <= ui::TForm3::kKinds; ++k) {
            EXPECT_TRUE(dialog()->insertButton(k)->isEnabled()) << k;
            for (QWidget* input : dialog()->inputsOf(k)) EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();
            EXPECT_EQ(dialog()->kindLabel(k)->palette().color(QPalette::WindowText), QColor(128, 128, 128)) << k;
        }
        EXPECT_FALSE(window->specialColour().has_value());
    };
    setFind("abc", 3);
    expectNoDefinition();

    field<QLineEdit>("Edit2")->setText("x");
    insertKind(3);
    // Once a definition exists, only Button0 and the inputs of that kind stay enabled; every
    // insert button is off.
    EXPECT_TRUE(field<QPushButton>("Button0")->isEnabled());
    for (int k = 1; k <= ui::TForm3::kKinds; ++k) {
        EXPECT_FALSE(dialog()->insertButton(k)->isEnabled()) << k;
        for (QWidget* input : dialog()->inputsOf(k))
            EXPECT_EQ(input->isEnabled(), k == 3) << input->objectName().toStdString();
    }

    // Opened again, the definition is read from the find text; "odstraň stávající" takes it away
    // and the window offers the insert buttons again while it stays open.
    bool stillOpen = false;
    openWith([&stillOpen](ui::TForm3* d) {
        d->findChild<QPushButton*>("Button0")->click();
        // Visibility is read right after the Button0 click, before Button_ok closes the window.
        stillOpen = d->isVisible();
        d->findChild<QPushButton*>("Button_ok")->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(window->memo1()->toPlainText(), "abc");
    expectNoDefinition();
}

TEST_F(SpecialDefinitions, MarkerDeletedByHandBringsTheNormalLookBack) {
    setFind("abc", 3);
    insertKind(7);
    ASSERT_TRUE(window->specialColour().has_value());
    // The cursor edits the document directly, without the dialog, as a user deleting the last
    // character would.
    QTextCursor cursor = window->memo1()->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.deletePreviousChar();
    EXPECT_FALSE(window->specialColour().has_value());
    EXPECT_EQ(dialog()->shownDefinition(), 0);
    EXPECT_TRUE(dialog()->insertButton(1)->isEnabled());
}

TEST_F(SpecialDefinitions, RemovingDeletesOnlyAMarkerOfAKind) {
    // A character in some other colour (pasted from elsewhere) is text, not a marker.
    StyledText text;
    // An uncoloured, a white and an uncoloured character: no run is in a marker colour, so
    // removeMarker must leave all three.
    text.append(u"a", std::nullopt, false);
    text.append(u"w", Rgb{255, 255, 255}, false);
    text.append(u"b", std::nullopt, false);
    window->memo1()->setStyledText(text);
    window->specialDefinitions()->removeMarker();
    EXPECT_EQ(window->memo1()->toPlainText(), "awb");

    setFind("x\ny", 3);
    // Inserted at caret 3, after "x\ny", because the line break counts as one character.
    window->specialDefinitions()->insertMarker(4);
    ASSERT_EQ(window->memo1()->toPlainText(), u8("x\ny»"));
    window->specialDefinitions()->removeMarker();
    EXPECT_EQ(window->memo1()->toPlainText(), "x\ny");
}

TEST_F(SpecialDefinitions, OpeningEmptiesPlaceholdersAndFocusesTheActiveField) {
    // Opening the window must empty placeholder text in both editors.
    window->memo1()->showPlaceholder();
    window->memo2()->showPlaceholder();
    openWith([](ui::TForm3* d) { d->findChild<QPushButton*>("Button_ok")->click(); });
    EXPECT_TRUE(window->memo1()->toPlainText().isEmpty());
    EXPECT_TRUE(window->memo2()->toPlainText().isEmpty());

    struct Focus {
        int kind;
        const char* field;
    };
    // For each kind, the field that must have focus when the window opens on an existing marker of
    // that kind.
    for (const Focus f : {Focus{1, "Edit1"}, Focus{2, "SpinEdit1"}, Focus{3, "Edit2"}, Focus{8, "Edit4"}}) {
        setFind("ab", 1);
        // The marker is inserted without the window, so the opening alone must find the definition
        // and focus its field.
        window->specialDefinitions()->insertMarker(f.kind);
        QString focused;
        openWith([&focused](ui::TForm3* d) {
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            d->close();
        });
        EXPECT_EQ(focused, QLatin1String(f.field)) << f.kind;
    }
}

// Ctrl+D in the find editor opens the window like the button.
TEST_F(SpecialDefinitions, CtrlDInTheFindEditorOpensTheWindow) {
    ModalDriver<ui::TForm3> driver;
    driver.then([](ui::TForm3* d) { d->close(); });
    // Triggering the editor's context action is the path that Ctrl+D takes.
    action("PopupMenu2", "specdef_popup")->trigger();
    EXPECT_EQ(driver.handled(), 1);
}

struct RefusedInsert {
    const char* name;
    int kind;
    const char* field;
    const char* value;
    bool english;
    const char* message; // empty: no message, the field takes the focus or nothing happens
    const char* focused;
};

// Placeholder text counts as no text and gets a message. Plain empty text for kinds 1 and 3 shows
// nothing. Kinds 8 and 9 only focus their field. A bad pattern shows the regex error with its
// position, for example 5 for "ab([c".
constexpr RefusedInsert kRefused[] = {
    {"kind 1 placeholder", 1, "Edit1", "dále nahraď vše do výskytu tohoto textu (včetně něj)", false, "Nejdřív zadejte text", "Edit1"},
    {"kind 1 English placeholder", 1, "Edit1", "then replace everything until this text (including it) appears", true, "Nejdřív zadejte text", "Edit1"},
    {"kind 1 empty", 1, "Edit1", "", false, "", ""},
    {"kind 3 placeholder", 3, "Edit2", "nahraď pouze pokud nenásleduje tento text", false, "Nejdřív zadejte text", "Edit2"},
    {"kind 3 empty", 3, "Edit2", "", false, "", ""},
    {"kind 8 empty", 8, "Edit4", "", false, "", "Edit4"},
    {"kind 8 bad pattern", 8, "Edit4", "ab([c", false, "Regulární výraz nelze použít: missing terminating ] for character class (chyba na pozici 5)", "Edit4"},
    {"kind 8 bad pattern English", 8, "Edit4", "ab(c", true, "The regular expression cannot be used: missing closing parenthesis (error at offset 4)", "Edit4"},
    {"kind 9 empty", 9, "Edit5", "", false, "", "Edit5"},
};

TEST_F(SpecialDefinitions, InsertWithoutItsTextIsRefusedAndTheWindowStaysOpen) {
    for (const RefusedInsert& c : kRefused) {
        SCOPED_TRACE(c.name);
        if (c.english) window->langToClick();
        setFind("abc", 3);
        field<QLineEdit>(c.field)->setText(u8(c.value));
        // Each message box is captured and accepted, so its text can be compared; no box leaves
        // `shown` empty.
        ModalDriver<QMessageBox> messages;
        QString shown;
        messages.then([&shown](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        bool open = false;
        QString focused;
        openWith([&](ui::TForm3* d) {
            d->insertButton(c.kind)->click();
            open = d->isVisible();
            focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
            d->close();
        });
        EXPECT_TRUE(open);
        EXPECT_EQ(shown, u8(c.message));
        // An empty expected focus skips the focus check.
        if (*c.focused) {
            EXPECT_EQ(focused, QLatin1String(c.focused));
        }
        // A refused insert changes neither the find text nor the chosen kind.
        EXPECT_EQ(window->memo1()->toPlainText(), "abc");
        EXPECT_EQ(dialog()->chosenKind(), 0);
        if (c.english) window->langToClick();
    }
}

TEST_F(SpecialDefinitions, NumberFieldsTakeWholeNumbersFromOne) {
    struct Typed {
        const char* input;
        QValidator::State state;
        const char* kept;
    };
    const ui::TNumberValidator validator;
    // Empty text and digits are acceptable, and surrounding blanks are stripped (" 7\n" keeps
    // "7"). "0" is only intermediate. Signs, decimals, letters and ten digits are invalid and left
    // unchanged.
    for (const Typed t : {Typed{"12", QValidator::Acceptable, "12"}, Typed{"", QValidator::Acceptable, ""},
                          Typed{" 7\n", QValidator::Acceptable, "7"}, Typed{"0", QValidator::Intermediate, "0"},
                          Typed{"-3", QValidator::Invalid, "-3"}, Typed{"1.5", QValidator::Invalid, "1.5"},
                          Typed{"abc", QValidator::Invalid, "abc"}, Typed{"1234567890", QValidator::Invalid, "1234567890"}}) {
        QString input = u8(t.input);
        int pos = int(input.size());
        EXPECT_EQ(validator.validate(input, pos), t.state) << t.input;
        EXPECT_EQ(input, u8(t.kept)) << t.input;
    }
    QString zeros = "007";
    // fixup drops leading zeros: "007" gives "7".
    validator.fixup(zeros);
    EXPECT_EQ(zeros, "7");

    // Pasted into the field: a number comes in without its blanks, anything else is refused.
    auto* edit3 = field<QLineEdit>("Edit3");
    // Pasting "x1" is refused, and " 25 " comes in as "25".
    for (const char* name : {"Edit3", "Edit5", "Edit6"}) {
        auto* edit = field<QLineEdit>(name);
        edit->clear();
        QGuiApplication::clipboard()->setText("x1");
        edit->paste();
        EXPECT_EQ(edit->text(), "") << name;
        QGuiApplication::clipboard()->setText(" 25 ");
        edit->paste();
        EXPECT_EQ(edit->text(), "25") << name;
    }
    // The run's parameters read Edit3 directly, so its pasted "25" is seen at once.
    EXPECT_EQ(window->replaceCommand()->specialParameters().removeCount, "25");
    edit3->setText("10");
}

TEST_F(SpecialDefinitions, PresetsFillThePatternAndEveryFieldReachesTheRun) {
    auto* presets = field<QComboBox>("ComboBox5");
    presets->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
    // would be.
    Q_EMIT presets->activated(3);
    EXPECT_EQ(field<QLineEdit>("Edit4")->text(), "<[^>]*>");

    field<QLineEdit>("Edit1")->setText("</b>");
    field<QSpinBox>("SpinEdit1")->setValue(42);
    field<QLineEdit>("Edit2")->setText("nope");
    field<QComboBox>("ComboBox4")->setCurrentIndex(1);
    field<QCheckBox>("vczalom")->setChecked(true);
    field<QComboBox>("ComboBox1")->setCurrentIndex(1);
    field<QLineEdit>("Edit3")->setText("3");
    field<QComboBox>("ComboBox2")->setCurrentIndex(1);
    field<QComboBox>("ComboBox3")->setCurrentIndex(1);
    field<QCheckBox>("multiline")->setChecked(true);
    field<QLineEdit>("Edit5")->setText("4");
    field<QComboBox>("ComboBox6")->setCurrentIndex(3);
    field<QLineEdit>("Edit6")->setText("6");

    // The values each field filled above must give in the run's parameters.
    engine::SpecialParameters expected;
    expected.upTo = "</b>";
    expected.count = 42;
    expected.lineOccurs = false;
    expected.includeLineBreak = true;
    expected.addAtStart = false;
    expected.removeCount = "3";
    expected.removeAtStart = false;
    expected.copyBefore = false;
    expected.pattern = "<[^>]*>";
    expected.multiline = true;
    expected.lineNumber = "4";
    expected.lineOperation = engine::EmptyLine;
    expected.otherLine = "6";
    EXPECT_EQ(window->replaceCommand()->specialParameters(), expected);
    // The must-not-follow text is read from the dialog, not from the parameters, and its
    // placeholder reads as empty.
    EXPECT_EQ(dialog()->mustNotFollow(), "nope");
    field<QLineEdit>("Edit2")->setText(u8("nahraď pouze pokud nenásleduje tento text"));
    EXPECT_EQ(dialog()->mustNotFollow(), "");
}

TEST_F(SpecialDefinitions, RunReadsTheMustNotFollowTextTypedInTheWindow) {
    const QString path = files.write("k3.txt", "ab ac");
    window->fileListPanel()->addFiles({path});
    setFind("a", 1);
    window->memo2()->setPlainText("R");
    openWith([](ui::TForm3* d) {
        auto* edit2 = d->findChild<QLineEdit*>("Edit2");
        // The typed "b" replaces the field's whole content.
        edit2->selectAll();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
        QApplication::sendEvent(edit2, &press);
        d->insertButton(3)->click();
    });
    ASSERT_EQ(window->memo1()->toPlainText(), u8("a»"));
    ASSERT_TRUE(runToEnd());
    // Only the "a" that is not followed by "b" is replaced: "ab ac" becomes "ab Rc".
    EXPECT_EQ(TempDir::read(path), QByteArray("ab Rc"));
}

TEST_F(SpecialDefinitions, RunSwapsLinesAndReadsTheFieldsWhenItProcessesTheFile) {
    const QString path = files.write("k9.txt", "one\r\ntwo\r\nthree\r\n");
    window->fileListPanel()->addFiles({path});
    setFind("x", 1);
    openWith([](ui::TForm3* d) {
        d->findChild<QLineEdit*>("Edit5")->setText("1");
        d->findChild<QComboBox*>("ComboBox6")->setCurrentIndex(engine::SwapWithLine);
        d->findChild<QLineEdit*>("Edit6")->setText("2");
        d->insertButton(9)->click();
    });
    // Changed after the marker was inserted: the run takes the field as it is now.
    field<QLineEdit>("Edit6")->setText("3");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(TempDir::read(path), QByteArray("three\r\ntwo\r\none\r\n"));
    EXPECT_EQ(resultCell(1, 1), "OK");

    // An empty line number that reaches the run fails this file only.
    field<QLineEdit>("Edit5")->clear();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(TempDir::read(path), QByteArray("three\r\ntwo\r\none\r\n"));
    EXPECT_TRUE(resultCell(1, 1).contains(u8("CHYBNÁ SPECIÁLNÍ DEFINICE"))) << resultCell(1, 1).toStdString();
}

TEST_F(SpecialDefinitions, WindowSwitchesLanguageAndFitsASmallScreen) {
    const QSet<QString> sameInBoth{u8("»"), "OK", "multiline"};
    struct Text {
        QWidget* control;
        QString czech;
    };
    auto textOf = [](QWidget* w) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        return {};
    };
    std::vector<Text> texts;
    // Collects every Czech text of buttons, labels and line edits. Numbers, texts that are the
    // same in both languages, and the inner widgets of line edits and spin boxes are left out.
    for (QWidget* w : dialog()->findChildren<QWidget*>()) {
        const QString text = textOf(w);
        bool number = false;
        text.toInt(&number); // the count of kind 6
        if (!text.isEmpty() && !number && !sameInBoth.contains(text) && !qobject_cast<QLineEdit*>(w->parentWidget()) &&
            !w->parentWidget()->inherits("QAbstractSpinBox"))
            texts.push_back({w, text});
    }
    ASSERT_GE(texts.size(), 20u);
    auto* operations = field<QComboBox>("ComboBox6");
    window->langToClick();
    // Every collected text must change after the switch to English.
    for (const Text& t : texts) EXPECT_NE(textOf(t.control), t.czech) << t.control->objectName().toStdString();
    EXPECT_EQ(dialog()->windowTitle(), "Special definitions of text replacement");
    EXPECT_EQ(field<QPushButton>("Button0")->toolTip(), "Removes existing special definition");
    EXPECT_EQ(operations->itemText(1), "swap with row no.");
    // The accessible name follows the language too; it is checked again after switching back.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field("Edit5"));
    EXPECT_EQ(face->text(QAccessible::Name), "Line number");

    // The window, in its wider English texts, still fits a 1366 x 768 screen.
    dialog()->adjustSize();
    EXPECT_LE(dialog()->width(), 1366 - 20);
    EXPECT_LE(dialog()->height(), 768 - 80);

    window->langToClick();
    for (const Text& t : texts) {
        QString now = textOf(t.control);
        // `was` is a copy, so remove('&') leaves t.czech intact for the comparison.
        QString was = t.czech;
        // The five insert buttons share one row: after the round trip each shows "&vlož".
        if (was.remove('&') == u8("vlož")) continue;
        EXPECT_EQ(now, t.czech) << t.control->objectName().toStdString();
    }
    EXPECT_EQ(face->text(QAccessible::Name), u8("Číslo řádku"));
}

} // namespace
