#pragma once

#include <optional>

class QString;
class QTextEdit;
class QWidget;

namespace quorvex::ui {

// The character code list beside the find editor counts every line break as CR LF, as the run
// sees the text; these map its entries back to the editor.

// The code typed into the "change character" box: digits only, trimmed. Nothing for an empty
// answer; -1 for anything but digits.
std::optional<long long> parseCharCode(const QString& answer);

// A click on entry `index` (0-based): that character is selected in the editor (a line break as
// a whole).
void selectCodeCharacter(QTextEdit* box, int index);

// A double click on entry `index`: asks for the new code and puts the character with it (its low
// 16 bits) in place. True when the text changed.
bool changeCodeCharacter(QTextEdit* box, int index, QWidget* parent);

// Character `index` of the CR LF text becomes `code`; the rest of the text keeps its styles.
void setCodeCharacter(QTextEdit* box, int index, char16_t code);

} // namespace quorvex::ui
