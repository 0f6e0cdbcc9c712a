/*
 * Builds each message as a LocalText pair, with the Czech text first and the English one second.
 * Counts are written with QString::number. Texts that carry a path or file name pass it through
 * printable() first, so that a name holding a line break stays on its log line.
 */
#include "filelist/ListTexts.h"

#include "core/Printable.h"

namespace quorvex::filelist::texts {

namespace {

// Literals holding Czech diacritics go through fromUtf8. The ASCII-only English texts use
// QStringLiteral.
QString u8(const char* text) { return QString::fromUtf8(text); }
QString num(int n) { return QString::number(n); }

} // namespace

// Exactly 600 characters pass unchanged. With 700, the first 600 are kept and "...a další..." is
// appended, in Czech whatever the language.
QString cutRefusedText(const QString& refused) {
    if (refused.size() <= kRefusedTextLimit) return refused;
    return refused.left(kRefusedTextLimit) + u8("...a další...");
}

LocalText counter(int entries) { return {u8("celkem: ") + num(entries), QStringLiteral("total: ") + num(entries)}; }

// Each refused path starts with "\r\n", so every path lands on its own line after the colon. The
// English text adds a blank before the list, and the Czech one does not.
LocalText refusedDuplicates(int count, const QString& refused) {
    return {u8("Následujících ") + num(count) + u8(" souborů již bylo v seznamu, takže NEBYLY PŘIDÁNY:") + refused,
            QStringLiteral("The following ") + num(count) + QStringLiteral(" files were already in the list, so they were NOT ADDED: ") +
                refused};
}

LocalText addRecursivelyQuestion(const QString& folder) {
    // The "\r" puts the folder on a line of its own in the question.
    return {u8("Přidat všechny soubory dané masky ležící pod \r") + folder + QStringLiteral(" ?"),
            QStringLiteral("Add all files of the mask in \r") + folder + QStringLiteral(" ?")};
}

LocalText confirmCaption() { return {u8("Potvrzení"), QStringLiteral("Confirm")}; }

LocalText interrupted() { return {u8("přerušeno"), QStringLiteral("interrupted")}; }

// Log lines show a name through printable(): a name holding a line break must not start a
// line of its own in the log.
LocalText accessDenied(const QString& path) {
    const QString shown = printable(path);
    return {u8("Přístup odepřen: ") + shown, QStringLiteral("Access denied: ") + shown};
}

LocalText alreadyListed(const QString& path) {
    const QString shown = printable(path);
    return {u8("Soubor ") + shown + u8(" už byl v seznamu"), QStringLiteral("File ") + shown + QStringLiteral(" was already in the list")};
}

// The argument is already escaped by escapedFileName, and printable() is then applied on top of
// that.
LocalText invalidFileName(const QString& shownPath) {
    const QString shown = printable(shownPath);
    return {u8("NEPLATNÝ NÁZEV SOUBORU, nelze zpracovat: ") + shown,
            QStringLiteral("INVALID FILE NAME, cannot be processed: ") + shown};
}

LocalText notFoundDropped() {
    return {u8("Některé soubory/složky nebyly nalezeny"), QStringLiteral("Some files/folders were not found")};
}

LocalText nothingMatchedMask(const QString& mask) {
    // The English text puts the mask in parentheses, while the Czech one appends it at the end.
    return {u8("Nebyl nalezen žádný soubor odpovídající nastavené masce ") + mask,
            QStringLiteral("No file matching the set mask (") + mask + QStringLiteral(") was found")};
}

// In English the number leads, and in Czech it follows the verb.
LocalText filesAdded(int count) { return {u8("přidáno ") + num(count) + u8(" souborů"), num(count) + QStringLiteral(" files added")}; }

LocalText filesRemoved(int count) {
    return {u8("vyjmuto ") + num(count) + u8(" souborů"), num(count) + QStringLiteral(" files removed")};
}

LocalText markedWithMask(int count, const QString& mask) {
    return {u8("označeno ") + num(count) + u8(" souborů maskou ") + mask,
            QStringLiteral("Marked ") + num(count) + QStringLiteral(" files with mask ") + mask};
}

LocalText markCaption() { return {u8("Označit"), QStringLiteral("Select")}; }
LocalText unmarkCaption() { return {u8("Odznačit"), QStringLiteral("Unselect")}; }
LocalText maskPrompt() { return {u8("Maska:"), QStringLiteral("Mask:")}; }
LocalText findCaption() { return {u8("Vyhledat"), QStringLiteral("Find in Files")}; }
LocalText findPrompt() { return {u8("Hledaný soubor:"), QStringLiteral("Searched file:")}; }

LocalText searchTextNotFound() {
    return {u8("Hledaný text nebyl nalezen. Zkuste hledat od začátku."),
            QStringLiteral("Text not found. Try searching from the beginning.")};
}

} // namespace quorvex::filelist::texts
