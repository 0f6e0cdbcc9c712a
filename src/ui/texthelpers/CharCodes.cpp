/*
 * Maps the entries of a character code list, which counts each line break as two entries (CR and
 * LF), to positions in a QTextEdit, and reads or writes single characters there. placeOf does the
 * mapping that selecting and writing share; changeCodeCharacter asks for a code, checks it with
 * parseCharCode and passes it to setCodeCharacter.
 */
#include "ui/texthelpers/CharCodes.h"

#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"

#include <QInputDialog>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

namespace quorvex::ui {

namespace {

struct Place {
    int position = -1;     // in the editor
    bool lineBreak = false; // the entry is the CR or the LF of a line break
};

// Walks the plain text, where a line break is one '\n' but two entries: for "ab\ncd", entries 2
// and 3 both give position 2 with lineBreak set, and entry 4 gives position 3. An index past the
// end gives position -1, which every caller treats as nothing to do.
Place placeOf(const QString& plain, int index) {
    int counted = 0;
    for (int i = 0; i < plain.size(); ++i) {
        const int width = plain.at(i) == QLatin1Char('\n') ? 2 : 1;
        if (index < counted + width) return {i, width == 2};
        counted += width;
    }
    return {};
}

QString crlf(QString text) { return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); }

} // namespace

std::optional<long long> parseCharCode(const QString& answer) {
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    long long code = 0;
    for (QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        // Only the low 16 bits count; keep the number small while reading a long answer.
        code = (code * 10 + (c.unicode() - '0')) % 0x10000;
    }
    return code;
}

void selectCodeCharacter(QTextEdit* box, int index) {
    const Place place = placeOf(box->toPlainText(), index);
    if (place.position < 0) return;
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(place.position);
    cursor.setPosition(place.position + 1, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

void setCodeCharacter(QTextEdit* box, int index, char16_t code) {
    const QString plain = box->toPlainText();
    const Place place = placeOf(plain, index);
    if (place.position < 0) return;
    if (place.lineBreak) {
        // Half of a line break changes: the text is set anew with the break split.
        QString text = crlf(plain);
        text[index] = QChar(code);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        box->setPlainText(text);
        return;
    }
    QTextCursor cursor(box->document());
    // The format at a cursor is that of the character before it, so position + 1 reads the format
    // of the character being replaced.
    cursor.setPosition(place.position + 1);
    const QTextCharFormat format = cursor.charFormat();
    cursor.setPosition(place.position, QTextCursor::KeepAnchor);
    cursor.insertText(QString(QChar(code)), format);
}

bool changeCodeCharacter(QTextEdit* box, int index, QWidget* parent) {
    const QString text = crlf(box->toPlainText());
    // The index is checked against the CR LF length, the same count the list uses.
    if (index < 0 || index >= text.size()) return false;
    const bool english = englishActive();
    QInputDialog input(parent);
    input.setObjectName(QStringLiteral("char_code_input"));
    input.setWindowTitle(english ? QStringLiteral("Change char") : QString::fromUtf8("Změnit znak"));
    input.setLabelText(english ? QStringLiteral("New char:") : QString::number(index + 1) + QStringLiteral(". znak:"));
    input.setTextValue(QString::number(text.at(index).unicode()));
    if (input.exec() != QDialog::Accepted) return false;
    const std::optional<long long> code = parseCharCode(input.textValue());
    if (!code) return false;
    if (*code < 0) {
        showMsgLocale(QString::fromUtf8("Zadejte pouze číselnou hodnotu"), QStringLiteral("Enter a numeric value only"));
        return false;
    }
    setCodeCharacter(box, index, char16_t(*code));
    return true;
}

} // namespace quorvex::ui
