/*
 * Drives the find-and-replace question dialog TForm2 through its modal ask() and showText() calls
 * and checks what the window shows and what AskReply comes back. Each test builds an AskRequest,
 * either a short three-line text or a text of megabytes, and queues a lambda with
 * ModalDriver::then(). The lambda runs while the modal call is open: it reads widget state or
 * clicks children found by object name, and the modal call returns only after that. Most tests
 * reuse one TForm2 for several ask() calls, and zoom, the wrap box and the read-only box carry
 * over from one question to the next. Some assertions depend on that carry-over.
 */
#include "ModalDriver.h"
#include "engine/forms/TForm2.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using quorvex::engine::AskAnswer;
using quorvex::engine::AskReply;
using quorvex::engine::AskRequest;
using quorvex::test::ModalDriver;
using quorvex::ui::TForm2;

namespace {

// "ab", "cd", then the hit "XYZ" on the third line: in the text it starts at 8, in the text
// area (a line break is one position) at 6.
AskRequest threeLineRequest() {
    AskRequest r;
    r.path = QStringLiteral("/data/a.txt");
    r.caption = QStringLiteral("/data/a.txt");
    r.text = QStringLiteral("ab\r\ncd\r\nXYZ tail\r\nlast");
    r.textStart = 8;
    r.textLength = 3;
    r.highlightStart = 6;
    r.highlightLength = 3;
    // The info line goes to the label unchanged; one test compares the label's text against this
    // exact string.
    r.info = QStringLiteral("soubor: a.txt    velikost: 22/22    pos: 9    nahrazeno: 0    celkem nálezů: 1");
    return r;
}

// Finds a descendant by object name and records a non-fatal failure that names the widget when it
// is missing. The QWidget default lets callers that only need visibility leave out the type.
template <class T = QWidget>
T* child(const QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Delivers only a key press, synchronously through sendEvent, so its effect is already there when
// the call returns. The optional text is what a text edit inserts for the key.
void pressKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// Every message box in these tests is answered through its standard Ok button.
QAbstractButton* okOf(QMessageBox* box) { return box->button(QMessageBox::Ok); }

} // namespace

// One ask() per case on the same dialog. The null button stands for closing the window, which must
// give AskAnswer::None and not any of the five answers.
TEST(AskDialog, EachButtonAnswersAndTheCloseBoxAnswersNone) {
    const struct {
        const char* button; // nullptr: the close box
        AskAnswer answer;
    } cases[] = {
        {"Button1", AskAnswer::Change},  {"Button2", AskAnswer::Keep}, {"Button3", AskAnswer::ChangeAll},
        {"Button4", AskAnswer::Stop},    {"Button5", AskAnswer::NextFile}, {nullptr, AskAnswer::None},
    };
    TForm2 dialog;
    for (const auto& c : cases) {
        // A fresh driver per case, so handled() counts only this case's dialog and cannot hide a
        // missed one from an earlier case.
        ModalDriver<TForm2> driver;
        driver.then([&](TForm2* d) {
            // A stray Escape must not end the question (closing without answer stops the run).
            pressKey(d, Qt::Key_Escape);
            EXPECT_TRUE(d->isVisible());
            if (c.button)
                child<QPushButton>(d, c.button)->click();
            else
                d->close();
        });
        // ask() blocks until the queued action has answered. displayed is true even for the close
        // box. editedText stays empty because nothing was typed.
        const AskReply reply = dialog.ask(threeLineRequest());
        EXPECT_EQ(driver.handled(), 1);
        EXPECT_EQ(reply.answer, c.answer) << (c.button ? c.button : "close box");
        EXPECT_TRUE(reply.displayed);
        EXPECT_FALSE(reply.editedText.has_value());
    }
}

TEST(AskDialog, ShowsTheRequestWithTheHitSelectedAfterLineBreaks) {
    TForm2 dialog;
    AskRequest request = threeLineRequest();
    request.lineEndNote = true;
    QString selected, caption, info;
    // The flags start at the opposite of the expected values, so an action that never ran fails
    // the checks.
    bool imageShown = false, readOnly = false, focused = false;
    ModalDriver<TForm2> driver;
    driver.then([&](TForm2* d) {
        QApplication::processEvents(); // the window's first layout pass
        // Only "XYZ" may be selected. That holds only if the text area uses highlightStart (6) and
        // not textStart (8), because the two CR characters before the hit are not positions in the
        // area.
        selected = d->textArea()->textCursor().selectedText();
        caption = d->windowTitle();
        info = child<QLabel>(d, "info")->text();
        imageShown = child<QLabel>(d, "Image1")->isVisible();
        readOnly = d->textArea()->isReadOnly();
        focused = d->textArea()->hasFocus() || QApplication::focusWidget() == d->textArea();
        child<QPushButton>(d, "Button2")->click();
    });
    dialog.ask(request);
    EXPECT_EQ(selected, QStringLiteral("XYZ"));
    EXPECT_EQ(caption, request.caption);
    EXPECT_EQ(info, request.info);
    EXPECT_TRUE(imageShown);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(focused);

    // The next question without the note hides the icon again.
    request.lineEndNote = false;
    // The same driver takes a new action, and the same dialog shows the second request. Image1
    // must follow the new request's lineEndNote and not keep the earlier state.
    driver.then([&](TForm2* d) {
        imageShown = child<QLabel>(d, "Image1")->isVisible();
        child<QPushButton>(d, "Button2")->click();
    });
    dialog.ask(request);
    EXPECT_FALSE(imageShown);
}

TEST(AskDialog, EditedTextComesBackOnlyAfterReadOnlyIsUnchecked) {
    TForm2 dialog;
    const AskRequest request = threeLineRequest();

    // Read only: typing changes nothing.
    ModalDriver<TForm2> driver;
    driver.then([&](TForm2* d) {
        // The read-only area drops the typed Q, so the reply has no edited text even though
        // Button1 answered Change.
        pressKey(d->textArea(), Qt::Key_Q, QStringLiteral("Q"));
        child<QPushButton>(d, "Button1")->click();
    });
    AskReply reply = dialog.ask(request);
    EXPECT_FALSE(reply.editedText.has_value());

    // Unchecked: the warning comes, and typing replaces the selected hit.
    QString warning;
    // A second driver, of QMessageBox type, answers the warning that unchecking readonly brings
    // up. Without it the warning would block the dialog's own action.
    ModalDriver<QMessageBox> boxes;
    boxes.then([&](QMessageBox* box) {
        warning = box->text();
        okOf(box)->click();
    });
    driver.then([&](TForm2* d) {
        child<QCheckBox>(d, "readonly")->setChecked(false);
        pressKey(d->textArea(), Qt::Key_Q, QStringLiteral("Q"));
        child<QPushButton>(d, "Button1")->click();
    });
    reply = dialog.ask(request);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("POZOR! Při změně textu"))) << warning.toStdString();
    ASSERT_TRUE(reply.editedText.has_value());
    // Q replaced the selected XYZ at text position 8. The line breaks come back as CR LF, not as
    // the single breaks the text area holds.
    EXPECT_EQ(*reply.editedText, QStringLiteral("ab\r\ncd\r\nQ tail\r\nlast"));
    EXPECT_EQ(reply.answer, AskAnswer::Change);

    // Still editable but untouched: nothing to hand back.
    driver.then([&](TForm2* d) { child<QPushButton>(d, "Button2")->click(); });
    reply = dialog.ask(request);
    EXPECT_FALSE(reply.editedText.has_value());
}

TEST(AskDialog, ZoomStepsAndCaptionSuffix) {
    TForm2 dialog;
    AskRequest request = threeLineRequest();
    request.caption = QStringLiteral("...kopie (2).txt"); // brackets of its own stay
    QStringList captions;
    QList<int> zooms;
    // The pixel sizes are read inside the action to show that the zoom really scales the font and
    // does not only change the number.
    int pixelsAt100 = 0, pixelsAt110 = 0;
    ModalDriver<TForm2> driver;
    driver.then([&](TForm2* d) {
        auto note = [&] {
            zooms << d->zoom();
            captions << d->windowTitle();
        };
        pixelsAt100 = d->textArea()->font().pixelSize();
        child<QPushButton>(d, "BitBtn1")->click(); // -
        note();
        child<QPushButton>(d, "BitBtn2")->click(); // +
        child<QPushButton>(d, "BitBtn2")->click();
        child<QPushButton>(d, "BitBtn2")->click();
        note();
        pixelsAt110 = d->textArea()->font().pixelSize();
        QWidget* area = d->textArea()->viewport();
        // The Ctrl wheel event goes to the viewport, which is where a scroll area receives wheel
        // input. Its delta is 240 on the vertical axis.
        QWheelEvent wheel(QPointF(5, 5), area->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel); // 240 / 100 = 2
        note();
        d->setZoom(3);
        child<QPushButton>(d, "BitBtn1")->click(); // never below 1
        note();
        child<QPushButton>(d, "BitBtn3")->click(); // reset
        note();
        child<QPushButton>(d, "Button2")->click();
    });
    dialog.ask(request);
    // Traced: 100 − 5 = 95. Three + steps of 5 give 110. The 240 wheel delta adds 2, giving 112.
    // From 3 a − step would reach −2 and is held at 1. Reset gives 100, whose caption has no
    // suffix, while "(2)" in the file name survives every rewrite.
    EXPECT_EQ(zooms, (QList<int>{95, 110, 112, 1, 100}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("...kopie (2).txt (95% zoom)"), QStringLiteral("...kopie (2).txt (110% zoom)"),
                                     QStringLiteral("...kopie (2).txt (112% zoom)"), QStringLiteral("...kopie (2).txt (1% zoom)"),
                                     QStringLiteral("...kopie (2).txt")}));
    EXPECT_GT(pixelsAt110, pixelsAt100);

    // The zoom stays for the next file, and its caption carries the suffix from the start.
    dialog.setZoom(120);
    request.caption = QStringLiteral("b.txt");
    QString next;
    driver.then([&](TForm2* d) {
        next = d->windowTitle();
        d->close();
    });
    dialog.ask(request);
    EXPECT_EQ(next, QStringLiteral("b.txt (120% zoom)"));
}

TEST(AskDialog, WrapSwitchKeepsTheHitSelected) {
    TForm2 dialog;
    QString before, after;
    // wrappedAfter starts true, the opposite of its expected value, so an action that did not run
    // cannot pass.
    bool wrappedBefore = false, wrappedAfter = true;
    ModalDriver<TForm2> driver;
    driver.then([&](TForm2* d) {
        // Wrapping starts on because zalamuj is checked by default. Unchecking the box must turn
        // wrapping off and still leave XYZ selected.
        wrappedBefore = d->textArea()->lineWrapMode() != QPlainTextEdit::NoWrap;
        child<QCheckBox>(d, "zalamuj")->setChecked(false);
        wrappedAfter = d->textArea()->lineWrapMode() != QPlainTextEdit::NoWrap;
        after = d->textArea()->textCursor().selectedText();
        child<QPushButton>(d, "Button2")->click();
    });
    dialog.ask(threeLineRequest());
    EXPECT_TRUE(wrappedBefore);
    EXPECT_FALSE(wrappedAfter);
    EXPECT_EQ(after, QStringLiteral("XYZ"));
}

TEST(AskDialog, LineEndIconExplainsItselfOnClick) {
    TForm2 dialog;
    AskRequest request = threeLineRequest();
    request.lineEndNote = true;
    QString message;
    ModalDriver<QMessageBox> boxes;
    boxes.then([&](QMessageBox* box) {
        message = box->text();
        okOf(box)->click();
    });
    ModalDriver<TForm2> driver;
    driver.then([&](TForm2* d) {
        QWidget* image = child<QLabel>(d, "Image1");
        // Only a left-button release is sent to the label, so the explanation box must open on
        // release, without a press first.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), image->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(image, &release);
        child<QPushButton>(d, "Button2")->click();
    });
    dialog.ask(request);
    EXPECT_EQ(message, QStringLiteral("Soubor má zjednodušené konce řádek.\nPokud provedete změny, dojde k obnovení na #13+#10\n"
                                      "Pro navrácení původních použijte funkci komprimace konců řádek."));
}

TEST(AskDialog, PlainViewHidesTheAnswersUntilTheNextQuestion) {
    TForm2 dialog;
    bool answersShown = true, readOnly = false;
    QString text, caption;
    ModalDriver<TForm2> driver;
    driver.then([&](TForm2* d) {
        // Either a visible answer button or a visible readonly box fails this, so both must be
        // hidden in the plain view.
        answersShown = child<QPushButton>(d, "Button1")->isVisible() || child<QCheckBox>(d, "readonly")->isVisible();
        readOnly = d->textArea()->isReadOnly();
        text = d->textArea()->toPlainText();
        caption = d->windowTitle();
        pressKey(d, Qt::Key_Escape); // the plain view closes with Escape
    });
    dialog.showText(QStringLiteral("Soubory, kde nebyl nalezen text"), QStringLiteral("/a.txt\r\n/b.txt"));
    EXPECT_EQ(driver.handled(), 1);
    EXPECT_FALSE(answersShown);
    EXPECT_TRUE(readOnly);
    // The CR LF breaks passed to showText show up as single \n characters in the plain-text area.
    EXPECT_EQ(text, QStringLiteral("/a.txt\n/b.txt"));
    EXPECT_EQ(caption, QStringLiteral("Soubory, kde nebyl nalezen text"));

    // The next ask() must bring the answer buttons back and answer Change through Button1.
    driver.then([&](TForm2* d) {
        answersShown = child<QPushButton>(d, "Button1")->isVisible();
        child<QPushButton>(d, "Button1")->click();
    });
    EXPECT_EQ(dialog.ask(threeLineRequest()).answer, AskAnswer::Change);
    EXPECT_TRUE(answersShown);
}

TEST(AskDialog, WindowIsASizeableToolWindowNamedForTheLanguageSwitch) {
    TForm2 dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("Form2"));
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.windowType(), Qt::Tool);
    EXPECT_EQ(dialog.size(), QSize(644, 270));
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 160));
    // askDialog() must return this instance right after it is constructed.
    EXPECT_EQ(quorvex::ui::askDialog(), &dialog);
    const char* names[] = {"RichEdit1", "Button1", "Button2", "Button3", "Button4", "Button5", "info",
                           "Image1", "zalamuj", "readonly", "BitBtn1", "BitBtn2", "BitBtn3"};
    for (const char* name : names) EXPECT_NE(dialog.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // isVisibleTo is used because the dialog itself is never shown here. The icon starts hidden,
    // and the wrap and readonly boxes start checked.
    EXPECT_FALSE(child<QLabel>(&dialog, "Image1")->isVisibleTo(&dialog));
    EXPECT_TRUE(child<QCheckBox>(&dialog, "zalamuj")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "readonly")->isChecked());
}

namespace {

// A text of some megabytes in CR LF lines with the one hit "XYZ" at `hitAt`; the lines before
// the hit make the text position and the text area's position differ by thousands.
AskRequest largeRequest(qsizetype size, qsizetype hitAt) {
    // The reserve covers the text plus a few spare characters for the repeated line.
    QString text;
    text.reserve(size + 64);
    while (text.size() < size) text += QStringLiteral("řádek s textem, ale bez nálezu: žluťoučký kůň\r\n");
    // Truncating to the exact size may cut the last line in half.
    text.truncate(size);
    // The replacement overwrites three characters, so the text keeps its length of `size`.
    text.replace(hitAt, 3, QStringLiteral("XYZ"));
    AskRequest r;
    r.path = r.caption = QStringLiteral("/data/big.txt");
    r.text = text;
    r.textStart = hitAt;
    r.textLength = 3;
    // The text area counts each CR LF as one position, so the highlight starts at hitAt minus the
    // pairs before it. For hitAt 100 there are two full 47-character lines before it, so the
    // highlight starts at 98.
    r.highlightStart = hitAt - text.left(hitAt).count(QStringLiteral("\r\n"));
    r.highlightLength = 3;
    // The info position is 1-based, so hitAt 100 is shown as pos: 101.
    r.info = QStringLiteral("pos: %1").arg(hitAt + 1);
    return r;
}

} // namespace

TEST(AskDialog, LargeTextShowsThePartAroundTheHitWithTheHitSelected) {
    const qsizetype size = 3'000'000;
    const qsizetype line = 47; // the length of largeRequest's line, its CR LF included
    const qsizetype k = TForm2::kContext;
    // The part reaches kContext characters each way from the hit. For the start case, hitAt − k =
    // 11·47 − 1 = 516, the LF of the pair at 515. The end case has no such fixed arithmetic, and
    // the pairAt assertion below confirms the pair is really there, so a change to kContext or to
    // the line text needs new numbers.
    const struct {
        const char* name;
        qsizetype hitAt;
        qsizetype pairAt; // a CR LF that an edge of the part would cut in half, or -1
    } cases[] = {
        {"deep inside", 2'345'680, -1},
        {"near the start", 100, -1},
        {"near the end", size - 10, -1},
        {"the part would start between CR and LF", k + 11 * line - 1, 11 * line - 2},
        {"the part would end between CR and LF", 40'000 * line + 29, 40'000 * line + 29 + 3 + k - 1},
    };
    TForm2 dialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AskRequest request = largeRequest(size, c.hitAt);
        const QString whole = request.text.toString();
        ASSERT_EQ(whole.mid(c.hitAt, 3), QStringLiteral("XYZ"));
        if (c.pairAt >= 0) {
            ASSERT_EQ(whole.mid(c.pairAt, 2), QStringLiteral("\r\n"));
        }
        QString selected, shown;
        qsizetype shownFrom = -1;
        bool part = false;
        ModalDriver<TForm2> driver;
        driver.then([&](TForm2* d) {
            QApplication::processEvents();
            selected = d->textArea()->textCursor().selectedText();
            shown = d->textArea()->toPlainText();
            shownFrom = d->shownFrom();
            part = d->showsPart();
            child<QPushButton>(d, "Button2")->click();
        });
        const AskReply reply = dialog.ask(request);
        EXPECT_TRUE(reply.displayed);
        EXPECT_EQ(reply.answer, AskAnswer::Keep);
        EXPECT_EQ(selected, QStringLiteral("XYZ"));
        EXPECT_TRUE(part);
        // The part is bounded both ways: fewer than three kContext lengths, yet more than half of
        // one, so the hit keeps context.
        EXPECT_LT(shown.size(), 3 * k);
        EXPECT_GT(shown.size(), k / 2) << "the hit has its context";
        // The text area holds the text from shownFrom on, character for character.
        ASSERT_GE(shownFrom, 0);
        // This comparison turns CR LF into \n and compares from shownFrom. It checks both that
        // shownFrom is a text position and that the part is an unbroken slice of the text.
        EXPECT_EQ(shown, whole.mid(shownFrom).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).left(shown.size()));
        EXPECT_FALSE(shown.startsWith(u'\n')) << "no half of a line break at the start";
        // Each shown \n stands for two text characters. Ten shown characters with two breaks,
        // starting at 100, end at text position 112.
        const qsizetype shownEnd = shownFrom + shown.size() + shown.count(u'\n'); // each \n was CR LF
        // If the text character at that end were LF, the part would have stopped right after a CR.
        EXPECT_FALSE(shownEnd < whole.size() && whole.at(shownEnd) == u'\n') << "no half of a line break at the end";
    }
}

TEST(AskDialog, UncheckingReadOnlyOnALargeTextEditsTheWholeText) {
    const AskRequest request = largeRequest(1'500'000, 1'234'567);
    QString expected = request.text.toString();
    // The expected whole text has the three-character hit replaced by Q at its text position, with
    // the CR LF breaks unchanged.
    expected.replace(1'234'567, 3, QStringLiteral("Q"));

    TForm2 dialog;
    ModalDriver<QMessageBox> boxes;
    boxes.then([&](QMessageBox* box) { okOf(box)->click(); });
    bool partBefore = false, partAfter = true;
    QString selectedAfter;
    ModalDriver<TForm2> driver;
    driver.then([&](TForm2* d) {
        // The large text starts as a part. Unchecking readonly must load the whole text, keep XYZ
        // selected at its new text-area position, and let the typed Q replace it.
        partBefore = d->showsPart();
        child<QCheckBox>(d, "readonly")->setChecked(false);
        partAfter = d->showsPart();
        selectedAfter = d->textArea()->textCursor().selectedText();
        pressKey(d->textArea(), Qt::Key_Q, QStringLiteral("Q")); // replaces the selected hit
        child<QPushButton>(d, "Button1")->click();
    });
    const AskReply reply = dialog.ask(request);
    EXPECT_TRUE(partBefore);
    EXPECT_FALSE(partAfter);
    EXPECT_EQ(selectedAfter, QStringLiteral("XYZ"));
    ASSERT_TRUE(reply.editedText.has_value());
    // The comparison uses EXPECT_TRUE on == instead of EXPECT_EQ, so a mismatch does not print two
    // strings of 1.5 million characters.
    EXPECT_TRUE(*reply.editedText == expected) << "the whole text comes back, edited at the hit";
    EXPECT_EQ(reply.answer, AskAnswer::Change);

    // With "read only" unchecked the next large question shows its whole text at once.
    driver.then([&](TForm2* d) {
        // readonly stays unchecked on the same dialog, so this ask must show the whole text from
        // the start and still select the hit.
        partAfter = d->showsPart();
        selectedAfter = d->textArea()->textCursor().selectedText();
        child<QPushButton>(d, "Button2")->click();
    });
    dialog.ask(request);
    EXPECT_FALSE(partAfter);
    EXPECT_EQ(selectedAfter, QStringLiteral("XYZ"));
}
