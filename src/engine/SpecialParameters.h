#pragma once

#include <QString>
#include <QStringList>

namespace quorvex::engine {

// The values of the special-definitions dialog that the kinds use. The dialog keeps them for as
// long as the program runs; the run asks its host for them when it processes a file.
struct SpecialParameters {
    QString upTo;                   // kind 1: replace up to and including this text (`Edit1`)
    int count = 5;                  // kind 2: the characters taken after the text (`SpinEdit1`, 1-9999)
    bool lineOccurs = true;         // kind 4: "vyskytuje hledaný text" (else "nevyskytuje")
    bool includeLineBreak = false;  // kind 4: "včetně zalomení na konci" (`vczalom`)
    bool addAtStart = true;         // kind 5: "začátek" (else "konec")
    QString removeCount = QStringLiteral("10"); // kind 6: characters to remove (`Edit3`)
    bool removeAtStart = true;      // kind 6: "začátku" (else "konci")
    bool copyBefore = true;         // kind 7: "Před" (else "Za")
    QString pattern;                // kind 8: the pattern field (`Edit4`); the run uses the find text
    bool multiline = false;         // kind 8: ^ and $ at every line
    QString lineNumber;             // kind 9: L (`Edit5`)
    int lineOperation = 0;          // kind 9: the entry of `ComboBox6` (LineOperation)
    QString otherLine;              // kind 9: M (`Edit6`); empty counts as line 1
    bool operator==(const SpecialParameters&) const = default;
};

// The operations on line L (kind 9), in the order of their drop-down.
enum LineOperation {
    CopyOtherLine = 0,   // "nahraď kopií řádku č.": line L becomes a copy of line M
    SwapWithLine = 1,    // "prohoď s řádkem č."
    DeleteLine = 2,      // "odstraň"
    EmptyLine = 3,       // "ponech prázdný"
    ReplaceWithText = 4, // line L becomes the replace text
};

// The drop-down of line operations, in Czech.
QStringList lineOperationItems();

// A regular-expression preset of the pattern drop-down: its entry and the pattern it puts into
// the pattern field.
struct RegexPreset {
    QString entry;
    QString pattern;
};
const QList<RegexPreset>& regexPresets();

} // namespace quorvex::engine
