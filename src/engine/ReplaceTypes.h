#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

namespace quorvex::engine {

// How one find/replace pair is applied to a file.
enum ReplaceFlag : unsigned {
    rfReplaceAll = 1u << 0, // every occurrence; without it only the first one in the file
    rfIgnoreCase = 1u << 1, // compare upper-case forms
};
using ReplaceFlags = unsigned;

// "jen jednou" turns replace-all off, "rozlišuj A/a" turns case folding off.
constexpr ReplaceFlags replaceFlagsFor(bool onlyFirst, bool caseSensitive) {
    return (onlyFirst ? 0u : unsigned(rfReplaceAll)) | (caseSensitive ? 0u : unsigned(rfIgnoreCase));
}

// The answers of the ask-before-change dialog. Stop also marks a stopped run.
enum class AskAnswer { None, Change, Keep, ChangeAll, NextFile, Stop };

// The special definition a find text carries: kind 0 (none) to 9 and the 1-based position of its
// marker in the text.
struct SpecialDefinition {
    int kind = 0;
    int markerPos = 0;
    bool operator==(const SpecialDefinition&) const = default;
};

// One row of the queue as the run reads it, live, when it reaches the row's item.
struct QueueItem {
    QString find;
    QString replace;
    SpecialDefinition special;
};

// One row of the Results table, as the run fills it.
struct ResultRow {
    QString path;       // the file (an office document's own path, not its extracted part)
    QString status;     // leading blanks removed
    QString encodingIn;
    QString encodingOut;
    QString counts;     // per-item counts like "3x 0x 1x", leading blanks removed
    bool operator==(const ResultRow&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const ResultRow& r) {
        return os << '{' << r.path.toStdString() << " | " << r.status.toStdString() << " | " << r.encodingIn.toStdString()
                  << " | " << r.encodingOut.toStdString() << " | " << r.counts.toStdString() << '}';
    }
};

// Which tab the run works through.
enum class RunTab { TextChanger = 0, Queue = 1, CharacterChanger = 2 };

// Everything a run uses from the window, taken once when it starts. Texts come with CR LF line
// breaks, as the editors give them.
struct ReplaceOptions {
    bool czech = true;            // the interface language at the start
    bool logging = true;          // "logovat"
    bool backupOn = false;        // "zálohuj"
    bool backupNextToFile = false; // "Kopie vedle původního souboru"
    bool backupVersioned = false; // "Uchovávat verze (.bak1, .bak2...)"
    bool ask = false;             // "ptej se"
    bool keepTime = false;        // "zachovej čas"
    bool officeXml = false;       // "extra DOCX XLSX"
    bool officeAutomation = false; // "extra DOC XLS"
    bool onlyFirst = false;       // "jen jednou"
    bool caseSensitive = false;   // "rozlišuj A/a"
    int inputChoice = 0;          // reading: 0 detect, 1 UTF-8 without BOM, 2 ANSI
    int outputChoice = 0;         // writing: 0 keep … 6 UTF-16 BE, 7 the empty entry
    bool onlyShow = false;        // "jen ukaž"
    bool trimReplace = false;     // "Mazat mezery na koncích"
    bool lineEndConversion = false; // `to1line`
    int lineEndType = 0;          // `typ`: 0 CRLF->CR, 1 CRLF->LF, 2 CR->CRLF, 3 LF->CRLF
    QString findText;             // `memo1`
    QString replaceText;          // `memo2`
    QString findBreak = QStringLiteral("CRLF");    // `memo1_breakline`
    QString replaceBreak = QStringLiteral("CRLF"); // `memo2_breakline`
    SpecialDefinition special;    // of the text changer's find text, read by the start command
    QString mustNotFollow;        // the kind-3 text of the special-definitions dialog
    QString charactersFrom;       // `menicznaku_edit1`
    QString charactersTo;         // `menicznaku_edit2`
    RunTab tab = RunTab::TextChanger;
    QStringList files;            // the working list, encoding prefixes already stripped
};

} // namespace quorvex::engine
