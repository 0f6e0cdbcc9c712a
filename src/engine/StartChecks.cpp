/*
 * Checks the inputs before a replacement run and builds the line that logs its start. decideStart
 * refuses a run without files or with incomplete entries on the chosen tab, and otherwise returns
 * the start line with the options and entries of that tab. checkSpecialDefinition checks a special
 * definition against the find text and the dialog values, giving a refusal with where the caret
 * and focus go, or fixes to apply. Every refusal is a Czech and English message pair.
 */
#include "engine/StartChecks.h"

namespace quorvex::engine {

namespace {

// Reads the literal's bytes as UTF-8, so the Czech texts keep their accented letters.
QString u8(const char* text) { return QString::fromUtf8(text); }

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

LocalText local(const char* cs, const char* en) { return {u8(cs), u8(en)}; }

} // namespace

// Built once; checkSpecialDefinition treats either language of it as an unfilled upTo field.
const LocalText& upToPlaceholder() {
    static const LocalText text = local("dále nahraď vše do výskytu tohoto textu (včetně něj)",
                                        "then replace everything until this text (including it) appears");
    return text;
}

StartDecision decideStart(const StartInput& in) {
    StartDecision d;
    if (in.noFiles) {
        d.refusal = local("Nejdřív vyberte soubory", "First select files");
        return d;
    }
    // The first arg fills %1, the call with eight strings fills %2 to %9 in order, and the last
    // two fill %10 and %11, the lowest numbers then left.
    QString line = QStringLiteral("spuštěno nahrazování (%1 souborů, jen1:%2 A/a:%3 jenUkaz:%4 bck:%5 ptejSe:%6 "
                                  "docx:%7 doc:%8 cas:%9 enc-in:%10 enc-out:%11)")
                       .arg(in.entryCount)
                       .arg(flag(in.onlyFirst), flag(in.caseSensitive), flag(in.onlyShow), flag(in.backup),
                            flag(in.ask), flag(in.officeXml), flag(in.officeAutomation), flag(in.keepTime))
                       .arg(in.inputChoice)
                       .arg(in.outputChoice);
    const QString crlf = QStringLiteral("\r\n");
    const QString h1 = crlf + (in.english ? QStringLiteral("WHAT TO REPLACE") : u8("CO SE MÁ NAHRADIT")) + u':';
    const QString h2 =
        crlf + (in.english ? QStringLiteral("WHAT TO REPLACE IT WITH") : u8("ČÍM SE MÁ NAHRADIT")) + u':';

    switch (in.tab) {
    case RunTab::Queue:
        line += crlf + u8("každý soubor projde frontou následujících nahrazení");
        // Rows with an empty find text are left out of the log.
        for (const auto& [find, replace] : in.queueRows)
            if (!find.isEmpty()) line += h1 + find + h2 + replace;
        break;
    case RunTab::CharacterChanger:
        // The lists must pair up one to one; this is checked before emptiness, so two empty lists
        // get the second refusal.
        if (in.charactersFrom.size() != in.charactersTo.size()) {
            d.refusal = local("Počty znaků k nahrazení se neshodují",
                              "The number of characters to replace does not match");
            return d;
        }
        if (in.charactersFrom.isEmpty()) {
            d.refusal = local("Zadejte alespoň jeden znak k nahrazení", "Enter at least one character to replace");
            return d;
        }
        line += crlf + u8("v každém souboru budou nahrazeny následující znaky") + h1 + in.charactersFrom + h2 +
                in.charactersTo;
        break;
    case RunTab::TextChanger:
        if (in.findText.isEmpty()) {
            // With outputChoice 0 the plain refusal is given; with any other choice the message
            // speaks of changing only the encoding.
            d.refusal = in.outputChoice == 0
                            ? local("Musíte vyplnit text, který chcete nahradit",
                                    "You must fill in the text you want to replace")
                            : local("Chcete-li pouze změnit kódování souborů, vyplňte jako text k nahrazení nějaký "
                                    "znak, který obsahují všechny soubory (např. mezeru)",
                                    "If you only want to change the encoding of the files, fill in a character that "
                                    "all files contain (eg a space) as the replacement text");
            return d;
        }
        if (in.lineEndConversion)
            line += crlf + (in.english ? QStringLiteral("WHAT TO REPLACE WITH") : u8("CO ČÍM NAHRADIT")) +
                    QStringLiteral(": ") + in.lineEndEntry;
        else
            line += h1 + in.findText + h2 + in.replaceText;
        break;
    }
    d.startLine = line;
    return d;
}

SpecialCheck checkSpecialDefinition(const SpecialDefinition& special, const QString& findText,
                                    const SpecialParameters& parameters) {
    SpecialCheck c;
    const int kind = special.kind;
    const int pos = special.markerPos;
    // These kinds need text before the marker, and a marker at position 1 leaves none; the find
    // field gets the focus.
    if (pos == 1 && (kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 7 || kind == 8)) {
        c.refusal = local("Nahrazovaný text nemůže začínat speciální definicí tohoto typu",
                          "Replaced text cannot begin with a special definition of this type");
        c.focusFind = true;
        return c;
    }
    // Kind 1 with text after the marker: that text must equal upTo. An empty or placeholder upTo,
    // in either language, is not refused; newUpTo then carries the text after the marker to fill
    // it.
    if (kind == 1 && pos >= 1 && pos < findText.size()) {
        const QString after = findText.mid(pos);
        if (after != parameters.upTo) {
            const bool placeholder = parameters.upTo.isEmpty() || parameters.upTo == upToPlaceholder().cs ||
                                     parameters.upTo == upToPlaceholder().en;
            if (placeholder) {
                c.newUpTo = after;
            } else {
                const QString text =
                    u8("Nahrazovaný text nemůže být nalezen, protože část za speciální definicí (za znakem \"»\") "
                       "musí v tomto případě začínat textem definovaným ve speciální definicí. Zkuste definovat "
                       "znovu.");
                // The same text serves both languages.
                c.refusal = LocalText{text, text};
                c.caretAfterMarker = true;
                c.focusFind = true;
                return c;
            }
        }
    }
    if (kind == 6) {
        // A count that is no number at all is refused like a count below one, instead of ending the
        // command with a conversion error.
        bool ok = false;
        // A count of 0, which applyKind6 would accept, is refused here along with every count
        // below 1.
        const qlonglong count = parameters.removeCount.trimmed().toLongLong(&ok);
        if (!ok) {
            c.refusal = local("Počet znaků k odebrání musí být celé číslo větší než nula",
                              "The number of characters to remove must be a whole number greater than zero");
            return c;
        }
        if (count < 1) {
            c.refusal = local("Počet znaků k odebrání musí být > 0",
                              "The number of characters to remove must be greater than zero");
            return c;
        }
    }
    // For kinds 3, 4 and 7 a marker with text after it is flagged to be moved to the end of the
    // find text.
    if ((kind == 3 || kind == 4 || kind == 7) && pos >= 1 && pos < findText.size()) c.moveMarkerToEnd = true;
    return c;
}

} // namespace quorvex::engine
