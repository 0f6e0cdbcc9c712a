#pragma once

#include "core/LocalText.h"
#include "engine/ReplaceTypes.h"
#include "engine/SpecialParameters.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace quorvex::engine {

// What the start command reads from the window before a run: the option states for the start
// line and the texts of the tab it starts from.
struct StartInput {
    bool noFiles = false;  // the list is empty or holds only its placeholder
    int entryCount = 0;
    RunTab tab = RunTab::TextChanger;
    bool english = false;  // the interface language (headings and messages)
    bool onlyFirst = false, caseSensitive = false, onlyShow = false, backup = false, ask = false;
    bool officeXml = false, officeAutomation = false, keepTime = false;
    int inputChoice = 0;
    int outputChoice = 0;
    QString findText;      // `memo1`, CR LF line breaks
    QString replaceText;   // `memo2` after the placeholder rule
    bool lineEndConversion = false;
    QString lineEndEntry;  // the chosen entry of `typ`
    QString charactersFrom, charactersTo;
    QList<QPair<QString, QString>> queueRows; // find and replace of every queue row, in order
};

// The first checks and the start line. A refusal names the message; otherwise `startLine` is the
// log line to write (the part before the headings always in Czech).
struct StartDecision {
    std::optional<LocalText> refusal;
    QString startLine;
};
StartDecision decideStart(const StartInput& in);

// The checks of the find text's special definition, made after the start line was logged.
struct SpecialCheck {
    std::optional<LocalText> refusal;
    bool caretAfterMarker = false;   // the refusal puts the caret right after the marker
    bool focusFind = false;          // the refusal focuses the find editor
    std::optional<QString> newUpTo;  // kind 1: the dialog's "up to" field takes this text
    bool moveMarkerToEnd = false;    // kinds 3, 4, 7: the marker goes to the end of the find text
};
// `findText` with CR LF line breaks; the marker position is 1-based in it.
SpecialCheck checkSpecialDefinition(const SpecialDefinition& special, const QString& findText,
                                    const SpecialParameters& parameters);

// The placeholder of the kind-1 field of the special-definitions dialog, in both languages.
const LocalText& upToPlaceholder();

} // namespace quorvex::engine
