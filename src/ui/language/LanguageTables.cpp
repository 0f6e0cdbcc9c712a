/*
 * Holds the fixed data of the language switch: Czech and English pairs for captions, hints, menus
 * and tabs, the order of the windows, texts applied per window or control, and accessible names.
 * Each table starts as a constant array of UTF-8 literals and becomes Qt strings on the first call
 * of its accessor, which keeps the result in a function-local static and returns references to it
 * from then on. LanguageSwitch uses the tables in two ways: lookUp searches caption, hint and menu
 * tables in both directions, while the other lists are applied by window name, control name and
 * position.
 */
#include "ui/language/LanguageTables.h"

#include "ui/window/MainWindow.h"

#include <iterator>

namespace quorvex::ui::lang {

namespace {

// One table row as UTF-8 literals. lookUp searches both columns, so a row maps either way.
struct RawPair {
    // The Czech text as written; its outer blanks take no part in matching, but the text is set
    // exactly as written when this row is the result.
    const char* cs;
    const char* en;
};

// Keeps the array's row order, which matters because the first matching row decides a lookup. N
// comes from the array's type, so adding a row needs no count to change.
template <std::size_t N>
TextTable toTable(const RawPair (&rows)[N]) {
    TextTable table;
    // The row count is known up front, so the appends below never grow the storage again.
    table.reserve(static_cast<qsizetype>(N));
    // Both columns are decoded from UTF-8, so the Czech diacritics of the literals arrive intact.
    for (const RawPair& row : rows) table.append({QString::fromUtf8(row.cs), QString::fromUtf8(row.en)});
    return table;
}

// The leading and trailing blanks of group-box captions belong to the texts and differ between
// the languages. The runs of blanks inside two of the special-definition texts leave room for
// the number field that lies over them.
constexpr RawPair kCaptions[] = {
    {"vyjmi", "remove"},
    {"ulož", "save"},
    {" Soubory, se kterými se bude pracovat ", "  Files to work with "},
    {" aktualizace / nápověda ", " update / donate / help "},
    {"zalomení:", "line break:"},
    {"&Proveď nahrazení", "Make re&placement"},
    {"&Proveď všechna nahrazení", "Make all re&placements"},
    {"&Přeruš", "&Abort"},
    {"upload zobrazených", "upload displayed"},
    {"dokumenty", "documents"},
    {"logovat", "log"},
    {"&ZMĚŇ", "&REPLACE"},
    {"&NEMĚŇ", "&SKIP"},
    {"změň &vše", "replace &all"},
    {"&vlož", "&use"},
    {"dále nahraď vše do výskytu tohoto textu (včetně něj)", "then replace everything until this text (including it) appears"},
    {"Nahraď následujících                     znaků", "Replace the following                     characters"},
    {"nahraď pouze pokud nenásleduje tento text", "Replace only if not followed by this text"},
    {"Odstraň", "Remove"},
    {"&Použít", "&Use"},
    {"&Uložit", "&Save"},
    {"Je dostupná aktualizace", "Update Available"},
    {"Kontrolovat aktualizace", "Check update on start"},
    {"Zobrazit změny", "Open Changelog"},
    {"Zrušit", "Cancel"},
    {"Kód níže se spustí pomocí WinSCP na pozadí a nahraje vybrané soubory na server. Každé lokální složce můžete přiřadit vlastní cílovou složku v nastavení.", "The code below will run using WinSCP in the background and upload the selected files to the server. You can assign each local folder its own destination folder in the settings."},
    {"ukončit při chybě", "stop on error"},
    {"Cesta k WinSCP", "WinSCP path"},
    {"Název WinSCP session", "WinSCP session name"},
    {"vyjmi vše", "remove all"},
    {"nahraj", "load"},
    {"Přidej soubory", "Add files"},
    {"zobraz kódování", "show encoding"},
    {"<--označené", "<--selected"},
    {"<--všechny", "<--all"},
    {"<--vč.podsložek", "<--inc.subfolder"},
    {"plocha", "desktop"},
    {"speciální výběr", "special selection"},
    {" Text, který se má změnit ", " Text to be changed "},
    {" Znaky, které se mají změnit ", " Characters to be changed "},
    {"vlep", "paste"},
    {"vymaž", "clear"},
    {"přidej do fronty", "add to the queue"},
    {" Konce řádků ", " Line endings "},
    {"ulož nastavení", "save settings"},
    {" Nastavení ", " Options "},
    {"jen jednou", "only once"},
    {"rozlišuj A/a", "match case A/a"},
    {"jen ukaž", "only show"},
    {"zálohuj", "backup"},
    {"ptej se", "ask"},
    {"zachovej čas", "keep time"},
    {"načíst v UTF-8N", "read as UTF-8N"},
    {"vymaž vše", "clear all"},
    {"přidej úkon", "add line"},
    {"import CSV", "Import CSV"},
    {"CO ZMĚNIT", "WHAT TO CHANGE"},
    {"NA CO ZMĚNIT", "CHANGE TO"},
    {" Fronta nahrazovacích úkonů ", " Queue of replacements "},
    {" zobraz ", " show "},
    {"vše", "all"},
    {"změněné", "changed"},
    {"nezměněné", "unchanged"},
    {"chybné", "faulty"},
    {"pracovat se zobrazenými", "work with displayed"},
    {"obnovit ze zálohy", "restore from backup"},
    {"obnovit starší zálohu…", "restore an earlier backup…"},
    {"export do CSV", "export to CSV"},
    {" Náhled výskytů ", " Preview of occurrences "},
    {"&Zobraz výskyty", "&Show occurrences"},
    {"Níže se zobrazí výsledky (název souboru a okolí nálezu)", "The results will appear below (file name and the surroundings of the find)"},
    {"Zobrazí části všech souborů, kde je text nalezen.", "Displays parts of all files where the text is found."},
    {"Počty znaků se musí shodovat.", "The number of characters must match."},
    {"zobrazovat průběžně", "show continuously"},
    {"Hromadně nahradí text v názvech souborů. Pro číslování použijte např. <002> pro trojciferné číslo začínající na 2, pro libovolný znak použijte otazník.", "Replaces text in file names in bulk. For numbering, use e.g. <002> for a three-digit number starting at 2; use ? for any single character."},
    {"přepsat existující", "overwrite existing"},
    {"další soubor", "next file"},
    {"zalom", "wrap"},
    {"Nahraď celý řádek, kde se", "Replace the whole line"},
    {"Řádek č.", "Line no."},
    {"včetně zalomení na konci", "including the line break at the end"},
    {"Přidej text 'nahradit tímto' na", "Add the text 'replace with' at the"},
    {"souboru", "of the file"},
    {"znaků na", "characters at the"},
    {"Regulérní výraz:", "Regular expression:"},
    {"řádek s výskytem vlož stejný řádek a v něm nahraď", "the line with the occurrence, insert the same line and replace in it"},
    {"odstraň stávající", "remove existing"},
    {"Velikost zobrazené oblasti kolem výskytu:", "The size of the displayed area around the occurrence:"},
    {"zobrazit před výskytem:", "show before occurrence:"},
    {"zobrazit za výskytem:", "show after occurrence:"},
    {"Oblast zkrátit při nalezení násleujích textů:", "Shorten the area by finding the following texts:"},
    {"před výskytem useknout u:", "before the occurrence cut at:"},
    {"za výskytem useknout u:", "after the occurrence cut at:"},
    {"Přerušit při počtu nálezů:", "Abort when the number of hits reaches:"},
    {"v každém souboru jen první výskyt", "only the first occurrence in each file"},
};

// Tool-tip texts, matched against the current hint of each button, group box and label. Matching
// drops ampersands and trims outer spaces only, so the trailing blank of the first row does not
// matter while every inner character must agree. One row holds English in its Czech column and
// Czech in its English column, the hint of the language switch itself; since lookUp tries both
// columns, "Switch to ENGLISH" still becomes "Přepnout do ČESTINY" and back.
constexpr RawPair kHints[] = {
    {"Použijte jen pro soubory v UTF-8N (bez BOM), proces bude rychlejší ", "Use only for files in UTF-8N (without BOM), the process will be faster "},
    {"Způsob zalomení řádků v hledaném textu", "The line break the search text's line breaks stand for"},
    {"průběžné zobrazovaní může při velkém množství zpomalovat proces", "continuous display may slow the process down with many results"},
    {"Pokud se zadaný text vyskytne v rozsahu nastaveném výše, usekne se před prvním výskytem textu směrem zleva doprava.", "If the given text occurs within the range set above, the area is cut before its first occurrence, going from left to right."},
    {"Pokud se zadaný text vyskytne v rozsahu nastaveném výše, usekne se za prvním výskytem textu směrem zprava doleva", "If the given text occurs within the range set above, the area is cut after its first occurrence, going from right to left"},
    {"Exportuje tabulku s výsledky do souboru CSV", "Exports the results table to a CSV file"},
    {"průběžně u každého vybraného souboru zjistí kódování a zobrazí ho před cestou k souboru.", "Detects the encoding of every listed file and shows it before the file's path."},
    {"pokud má soubor komprimované konce řádek a provedete změny, dojde ke sjednoceni na CRLF (#13#10)", "if the file has compressed line breaks and you make changes, they will be unified to CRLF (#13#10)"},
    {"vrátí poslední zálohovanou akci (neplatí pro soubory BAK)", "Returns the last backed up action (does not work for BAK files)"},
    {"vybere a obnoví jednu ze starších záloh", "Chooses and restores one of the earlier backups"},
    {"přesune zobr. soubory do seznamu souborů, se kterými dále pracovat", "Moves the displayed files to a list of files to work with"},
    {"Vyprázdní všechna pole ve frontě", "Clears all fields in the queue"},
    {"Uloží vše co je ve frontě do souboru [all users]\\[documents]\\qxs_fronta.dat", "Saves everything in the queue to a file [all users]\\[documents]\\qxs_fronta.dat"},
    {"Přidá další pole pro nahrazovací úkon na konec fronty", "Adds a field for another replacement at the end of the queue"},
    {"Načte uložený obsah fronty ze souboru  [all users]\\[documents]\\qxs_fronta.dat", "Loads the saved queue from the file [all users]\\[documents]\\qxs_fronta.dat"},
    {"Importuje obsah fronty ze souboru CSV (oddělený středníkem). Ten musí obsahovat přesně dva sloupce.", "Imports the queue from a CSV file (separated by semicolons). It must have exactly two columns."},
    {"ukáže část souboru a zeptá se, jestli změnit", "Shows part of the file and asks if to change it"},
    {"jen ukáže, ale nic nepřepíše", "It just shows, but it doesn`t overwrite anything"},
    {"zda rozlišovat velikosti písmen", "Check for case-sensitive"},
    {"nahradí jen první výskyt textu", "Replaces only the first occurrence of the text"},
    {"zálohuje vždy poslední provedenou hromadnou změnu, maximálně 1500 souborů (pro obnovu použijte tlačítko na kartě Výsledky)", "Backs up the last change made, up to 1500 files (use the button on the Results tab to restore)"},
    {"nahradí pouze první výskyt textu v souboru (pro každé kolo fronty)", "Replaces only the first occurrence of text in the file"},
    {"uloží do [all-users]\\[documents]\\qx.cfg (pravím kliknutím myši můžete nastavit co ukládat)", "Save to [all-users]\\[documents]\\qx.cfg (right click to set what to save)"},
    {"upravené soubory si zachovají původní datum a čas poslední změny", "Changed files will retain the original date and time of the last change"},
    {"se soubory DOCX/XLSX pracuje v jiném režimu, aby nahradil obsah dokumentu", "DOCX/XLSX files work in another mode to replace document content"},
    {"Se soubory DOC/XLS pracuje v jiném režimu, aby nahradil obsah dokumentu. K tomu je nutný nainstalovaný LibreOffice.", "DOC/XLS files work in a different mode to replace the document content. This requires LibreOffice installed."},
    {"K nahrazování v souborech DOC/XLS je nutné mít nainstalovaný LibreOffice", "Replacing in DOC/XLS files requires LibreOffice installed"},
    {"vlepí obsah schránky", "Paste clipboard"},
    {"Umožní definovat nahrazovaný text jinými způsoby", "Lets you define the text to be replaced in other ways"},
    {"zkopíruje dolu", "Copy down"},
    {"prohodí obsah", "swap content"},
    {"zkopíruje nahoru", "Copy up"},
    {"Zkopíruje co změnit a na co změnit do fronty (vedlejší karta)", "Copies \"what to change\" and \"change to\" to queue (secondary tab)"},
    {"zjistí, zda existuje novější verze programu", "Checks if there is a newer version of the program"},
    {"Zda provádět kontrolu při každém spuštění", "Whether to check for a newer version at every start"},
    {"Switch to ENGLISH", "Přepnout do ČESTINY"},
    {"maska ve tvaru *.x;*.y;*.z ...", "mask in the form *.x;*.y;*.z ..."},
    {"vybere všechny označené soubory", "All selected files"},
    {"vybere všechny aktuálně zobrazené soubory", "All currently displayed files"},
    {"všechny soubory ležící ve složce a jejích podsložkách", "All files in a folder and its subfolders"},
    {"nahraje uložený seznam souborů", "Loads the saved file list"},
    {"uloží seznam souborů", "Saves the file list"},
    {"další možnosti", "Other options"},
    {"umožní vybrat soubory z počítače", "Lets you select files from your computer"},
    {"změní znaky pro ukončení řádky", "changes the line breaking characters"},
    {"počet změněných názvů / celkem souborů", "number of changed names / total files"},
    {"Nastavení výskytů", "Occurrence Settings"},
    {"Pokračovat pouze se soubory s nálezem", "Continue with files with occurrences"},
    {"zbytek změní bez ptaní ve všech souborech", "The rest will change without asking in all files"},
    {"přeruší nahrazovaní ve všech souborech", "Aborts replacement in all files"},
    {"přeskočí na další soubor", "Skips to the next file"},
    {"zda zalamovat řádky či nechat původní zalomení", "Whether to break lines or leave the original break"},
    {"zda lze zasahovat i jinak do textu", "Whether the text can be changed anywhere"},
    {"odstraní stávající spec. definice nahrazování, jsou-li", "Removes existing special definition"},
    {"Odstraní vybranou položku z historie", "Removes the selected item from the history"},
    {"Vyhledat zadaný text v historii nahrazení", "Search the replacement history for the text"},
};

// The menu of the working file list.
constexpr RawPair kFileListMenu[] = {
    {"Otevřít v Poznámkovém bloku", "Open in Notepad"},
    {"Otevřít složku souboru", "Open file folder"},
    {"Řadit abecedně", "Sort alphabetically"},
    {"Řadit dle data", "Sort by date"},
    {"Řadit dle kódování", "Sort by encoding"},
    {"Řadit dle přípon", "Sort by extension"},
    {"Řadit dle velikosti", "Sort by size"},
    {"Neřadit", "Unsort"},
    {"Vyjmout označené", "Remove selected"},
    {"Vyjmout vše", "Remove all"},
    {"Otočit výběr", "Reverse selection"},
    {"Označit maskou", "Mark with a mask"},
    {"Respektovat .gitignore", "Respect .gitignore"},
    {"Statistika", "Statistic"},
    {"Upload označených", "Upload marked"},
    {"Upravit uložený seznam", "Edit saved list"},
    {"Vyhledat", "Find in Files"},
    {"Vyhledat další", "Find next"},
    {"Exportovat seznam", "Export list"},
    {"Importovat seznam", "Import list"},
};

// The menu of the find and replace editors.
constexpr RawPair kTextFieldMenu[] = {
    {"Zobraz výskyty", "Show occurrences"},
    {"Vložit", "Paste"},
    {"Vymazat", "Clear"},
    {"Zobrazit ASCII", "Show ASCII"},
    {"Speciální výběr", "Special selection"},
    {"Mazat mezery na koncích", "Delete spaces at the ends"},
};

// The menu of the occurrence search text.
constexpr RawPair kOccurrenceFindMenu[] = {
    {"Použít jako nahrazovaný text", "Use as replacement text"},
    {"Načíst dřívější text", "Load previous text"},
    {"Nastavení hledání", "Search settings"},
};

// The menu of the occurrence grid and the Results table.
constexpr RawPair kOccurrenceResultsMenu[] = {
    {"Otevřít v Poznámkovém bloku", "Open in Notepad"},
    {"Vyhledat v okolí", "Search around the occurrence"},
    {"Upload souboru", "Upload file"},
    {"Zobrazit ve více řádcích", "Show as multiple lines"},
    {"Soubory bez nálezu", "Files with no matches"},
    {"Zobrazit změny", "Show changes"},
    {"Export změn", "Export changes"},
};

// The menu of the text viewer.
constexpr RawPair kViewerMenu[] = {
    {"Otevřít v Poznámkovém bloku", "Open in Notepad"},
    {"Zalamovat řádky", "Wrap lines"},
    {"Najít", "Find"},
};

// The menu of "ulož nastavení".
constexpr RawPair kSaveMenu[] = {
    {"uložit nastavení", "Save settings"},
    {"uložit texty polí", "Save field texts"},
    {"uložit velikost okna", "Save window size"},
    {"uložit pozici okna", "Save window position"},
    {"uložit nastavení výskytů", "Save occurrences settings"},
    {"uložit nastavení názvů", "save filenames settings"},
    {"uložit zoom", "Save zoom"},
    {"obnovit nastavení", "Restore settings"},
};

// The menu of the backup options button.
constexpr RawPair kBackupMenu[] = {
    {"Jedna společná záloha", "One central backup"},
    {"Kopie vedle původního souboru", "Copy next to the original"},
    {"Uchovávat verze (.bak1, .bak2...)", "Keep versions (.bak1, .bak2...)"},
};

// The menu of the upload folder map.
constexpr RawPair kUploadGridMenu[] = {
    {"Přidej řádek", "Add line"},
    {"Odeber řádek", "Remove line"},
    {"Odeber vše", "Remove all"},
};

// Tab captions, applied by index rather than looked up: row 0 goes to the first tab, and so on.
// This order has to follow the tab order of the main window's tab control, and tabs beyond the
// seventh keep their texts.
constexpr RawPair kTabs[] = {
    {"Měnič textu", "Text changer"},
    {"Fronta změn", "Queue"},
    {"Měnič znaků", "Character changer"},
    {"Náhled výskytů", "Preview of occurrences"},
    {"Názvy souborů", "Filenames"},
    {"Historie", "History"},
    {"Výsledky", "Results"},
};

// Keeps the given order, which is what counts for item lists, since setItemTexts writes them by
// position.
QStringList utf8List(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list.append(QString::fromUtf8(item));
    return list;
}

} // namespace

// The windows the switch visits, in the order they are translated; a window whose name is missing
// here is neither translated nor searched for menus, item lists or accessible texts. The first
// name has to be the main window's, since applyExplicitTexts and translateMenus take first() as
// the window holding the tabs, the file list, the log, the list pictures and the editors' menu.
const QStringList& windowOrder() {
    // Each name is compared exactly with a window's objectName.
    static const QStringList order{
        QStringLiteral("Form1"),       QStringLiteral("Form2"),       QStringLiteral("Form3"),
        QStringLiteral("Form_update"), QStringLiteral("Form6"),       QStringLiteral("Form_upload"),
        QStringLiteral("Form_upload_settings"), QStringLiteral("Form4"),
    };
    return order;
}

// Captions of buttons, group boxes, labels and single-line edits in every window, so a caption
// that occurs in two windows is translated alike in both. Example: a button reading "&Použít"
// matches the row {"&Použít", "&Use"} and becomes "&Use"; a second switch finds "&Use" in the
// English column and restores "&Použít". Because the first matching row wins, a text listed twice
// only ever takes its first row's translation.
const TextTable& captionTable() {
    // Built on the first call only; later switches reuse it, so each literal is decoded once per
    // run.
    static const TextTable table = toTable(kCaptions);
    return table;
}

// Built once from kHints; translateControls compares each tool tip with both of its columns.
const TextTable& hintTable() {
    static const TextTable table = toTable(kHints);
    return table;
}

// One table per popup menu, keyed by window and menu object name. The same menu name occurs in
// several windows ("PopupMenu1" in Form1, Form4 and Form_upload_settings), and controlOf resolves
// each inside its own window, so each menu gets its own rows. A window that is not open, or a menu
// it lacks, is skipped.
const QList<MenuTable>& menuTables() {
    // Example: the file list's entry "Řadit dle data" becomes "Sort by date", and the next switch
    // maps it back. "Otevřít v Poznámkovém bloku" occurs in three of these tables, each giving
    // "Open in Notepad".
    static const QList<MenuTable> tables{
        {QStringLiteral("Form1"), QStringLiteral("PopupMenu1"), toTable(kFileListMenu)},
        {QStringLiteral("Form1"), QStringLiteral("PopupMenu2"), toTable(kTextFieldMenu)},
        {QStringLiteral("Form1"), QStringLiteral("PopupMenu3"), toTable(kOccurrenceFindMenu)},
        {QStringLiteral("Form1"), QStringLiteral("PopupMenu4"), toTable(kOccurrenceResultsMenu)},
        {QStringLiteral("Form4"), QStringLiteral("PopupMenu1"), toTable(kViewerMenu)},
        {QStringLiteral("Form1"), QStringLiteral("PopupMenu_ulozit"), toTable(kSaveMenu)},
        {QStringLiteral("Form1"), QStringLiteral("PopupMenu_zaloha"), toTable(kBackupMenu)},
        {QStringLiteral("Form_upload_settings"), QStringLiteral("PopupMenu1"), toTable(kUploadGridMenu)},
    };
    return tables;
}

// translateMenus swaps only the first occurrence of this word in each entry of the editors' menu,
// so the rest of an entry's text stays.
const LocalText& lineBreakWord() {
    // Only the Czech side carries diacritics, so only it goes through UTF-8 decoding.
    static const LocalText word{QString::fromUtf8("Zalomení"), QStringLiteral("Line break")};
    return word;
}

// Window titles, set outright for the target language rather than looked up. The main window's
// title is the same in both columns, the program name followed by kVersionLabel, so switching
// leaves it as it was. Windows without a row keep their title.
const QList<WindowCaption>& windowCaptions() {
    static const QList<WindowCaption> captions{
        {QStringLiteral("Form1"),
         {QStringLiteral("Quorvex ") + QLatin1String(kVersionLabel), QStringLiteral("Quorvex ") + QLatin1String(kVersionLabel)}},
        {QStringLiteral("Form3"),
         {QString::fromUtf8("možnosti speciální definice nahrazovaného textu"),
          QStringLiteral("Special definitions of text replacement")}},
        {QStringLiteral("Form_update"), {QStringLiteral("Aktualizace"), QStringLiteral("Update")}},
        {QStringLiteral("Form6"), {QString::fromUtf8("nastavení výskytů"), QStringLiteral("Occurrence settings")}},
    };
    return captions;
}

// Read with at(i), never through lookUp, so tab captions need not differ from captions in other
// tables.
const TextTable& tabCaptions() {
    static const TextTable table = toTable(kTabs);
    return table;
}

// Whole item lists per control, Czech list first and English second, which setItemTexts writes by
// position: combo items in the combo's order, and for the two grids the header of each column.
// Example: switching to English sets item 0 of ComboBox3 to "Before" and item 1 to "Behind",
// whatever they read before. In each row both lists have the same length, so each language sets
// the same items.
const QList<ItemList>& itemLists() {
    static const QList<ItemList> lists{
        {QStringLiteral("Form1"), QStringLiteral("nazvy_souboru_sg"), utf8List({"Původní název", "Nový název"}),
         utf8List({"Original name", "New name"})},
        {QStringLiteral("Form1"), QStringLiteral("historie_sg"), utf8List({"Co změnit", "Na co změnit"}),
         utf8List({"What to change", "Change to"})},
        {QStringLiteral("Form6"), QStringLiteral("znaku_radku1"), utf8List({"znaků", "řádků"}), utf8List({"characters", "lines"})},
        {QStringLiteral("Form6"), QStringLiteral("znaku_radku2"), utf8List({"znaků", "řádků"}), utf8List({"characters", "lines"})},
        {QStringLiteral("Form3"), QStringLiteral("ComboBox1"), utf8List({"začátek", "konec"}),
         utf8List({"beginning", "end"})},
        {QStringLiteral("Form3"), QStringLiteral("ComboBox2"), utf8List({"začátku", "konci"}),
         utf8List({"beginning", "end"})},
        {QStringLiteral("Form3"), QStringLiteral("ComboBox3"), utf8List({"Před", "Za"}), utf8List({"Before", "Behind"})},
        {QStringLiteral("Form3"), QStringLiteral("ComboBox4"),
         utf8List({"vyskytuje hledaný text", "nevyskytuje hledaný text"}),
         utf8List({"where the search text occurs", "where the text does not occur"})},
        {QStringLiteral("Form3"), QStringLiteral("ComboBox6"),
         utf8List({"nahraď kopií řádku č.", "prohoď s řádkem č.", "odstraň", "ponech prázdný",
                   "nahraď textem \"čím nahradit\""}),
         utf8List({"replace with copy of line no.", "swap with row no.", "remove", "leave blank",
                   "replace with \"replace with\""})},
        {QStringLiteral("Form_upload"), QStringLiteral("upload_mode"),
         utf8List({"Přepsat existující soubory bez dotazu", "Zeptat se při přepsání", "Nepřepisovat / přeskočit existující"}),
         utf8List({"Overwrite existing files without asking", "Ask before overwriting", "Do not overwrite / skip existing"})},
    };
    return lists;
}

// Pieces replaced inside combo items and labels that hold more than the piece itself. Each piece
// is exchanged at its first occurrence in each item. Example with English as the target: an item
// "kódování nechat" becomes "preserve encoding", and an item holding neither piece of its row
// stays as it is.
const QList<Substitution>& substitutions() {
    static const QList<Substitution> list{
        {QStringLiteral("Form1"), QStringLiteral("combo_kodovani_in"),
         {{QString::fromUtf8("načíst v "), QStringLiteral("read as ")},
          {QString::fromUtf8("autodetekce kódování"), QStringLiteral("encoding - auto")}}},
        {QStringLiteral("Form1"), QStringLiteral("kodovani"),
         {{QString::fromUtf8("uložit v "), QStringLiteral("save in ")},
          {QString::fromUtf8("kódování nechat"), QStringLiteral("preserve encoding")}}},
        {QStringLiteral("Form1"), QStringLiteral("pocet"), {{QStringLiteral("celkem"), QStringLiteral("total")}}},
    };
    return list;
}

// Editors whose first line is a placeholder. The swap happens only while that line equals the
// placeholder of the language being left, so text a user has typed is never overwritten. The find
// editor and the occurrence search share one placeholder.
const QList<FirstLine>& firstLines() {
    static const QList<FirstLine> list{
        {QStringLiteral("Form1"), QStringLiteral("memo1"), findPlaceholder()},
        {QStringLiteral("Form1"), QStringLiteral("memo1sonda"), findPlaceholder()},
        {QStringLiteral("Form1"), QStringLiteral("memo2"), replacePlaceholder()},
    };
    return list;
}

namespace {

// One accessible-text row before its window is assigned: the control's object name, then the name
// and description pairs, each Czech first.
struct RawAccessible {
    // Object names are plain ASCII and are read through QLatin1String; names and descriptions are
    // UTF-8.
    const char* control;
    RawPair name;
    RawPair description;
};

// Names say what the control holds, so that the two editors of the text tab, which share one
// group caption, can be told apart.
constexpr RawAccessible kAccessible[] = {
    {"memo1", {"Hledaný text", "Text to find"}, {"Text, který se v souborech vyhledá a nahradí", "The text searched for and replaced in the files"}},
    {"memo2", {"Nový text", "Replacement text"}, {"Text, kterým se nalezený text nahradí", "The text that replaces the found text"}},
    {"log", {"Protokol", "Log"}, {"Průběžný záznam práce programu; dvojklikem zobrazíte celý", "Running record of the program's work; double-click to see all of it"}},
    {"soub", {"Seznam souborů", "File list"}, {"Soubory, se kterými se bude pracovat", "Files to work with"}},
    {"sg_vysledky", {"Výsledky", "Results"}, {"Soubory posledního běhu: cesta, stav, kódování při čtení a uložení, počet nahrazení", "Files of the last run: path, status, encoding read and written, number of replacements"}},
    {"disky", {"Jednotka", "Drive"}, {"Jednotka, jejíž složky se zobrazují", "The drive whose folders are shown"}},
    {"adresare", {"Složky", "Folders"}, {"Cesta k aktuální složce a její podsložky", "The path to the current folder and its subfolders"}},
    {"soubory", {"Soubory ve složce", "Files in the folder"}, {"Soubory aktuální složky odpovídající masce", "Files of the current folder that match the mask"}},
    {"maska", {"Maska souborů", "File mask"}, {"Maska ve tvaru *.x;*.y;*.z", "A mask such as *.x;*.y;*.z"}},
    {"SpeedButton1", {"Zavřít výběr souborů", "Close the file browser"}, {"Skryje procházení složek", "Hides the folder browser"}},
    {"BitBtn1", {"Zkopírovat dolů", "Copy down"}, {"Zkopíruje hledaný text do nového textu", "Copies the text to find into the replacement text"}},
    {"prohod", {"Prohodit texty", "Swap texts"}, {"Prohodí hledaný a nový text", "Swaps the text to find and the replacement text"}},
    {"BitBtn2", {"Zkopírovat nahoru", "Copy up"}, {"Zkopíruje nový text do hledaného textu", "Copies the replacement text into the text to find"}},
    {"Button16", {"Obrátit převod konců řádků", "Reverse the line-end conversion"}, {"Prohodí směr převodu konců řádků", "Swaps the direction of the line-end conversion"}},
    {"typ", {"Převod konců řádků", "Line-end conversion"}, {"Jak se změní znaky konců řádků", "How the line-end characters change"}},
    {"ascii", {"Kódy znaků", "Character codes"}, {"Kód každého znaku hledaného textu", "The code of each character of the text to find"}},
    {"menicznaku_edit1", {"Znaky, které se mají změnit", "Characters to change"}, {"Každý znak se nahradí znakem na stejném místě druhého řádku", "Each character is replaced by the one at the same place in the second row"}},
    {"menicznaku_edit2", {"Nové znaky", "Replacement characters"}, {"Znaky, kterými se nahradí znaky prvního řádku", "The characters that replace those of the first row"}},
    {"BitBtn3", {"Prohodit řádky znaků", "Swap the character rows"}, {"Prohodí oba řádky znaků", "Swaps the two character rows"}},
    {"combo_kodovani_in", {"Kódování při čtení", "Encoding for reading"}, {"Jak se soubory načtou", "How the files are read"}},
    {"kodovani", {"Kódování při ukládání", "Encoding for saving"}, {"V jakém kódování se změněné soubory uloží", "The encoding changed files are saved in"}},
    {"btn_backup_option", {"Způsob zálohování", "Backup options"}, {"Nabídka způsobu zálohování", "Menu of the backup options"}},
    {"otaznik", {"Další možnosti seznamu", "More list options"}, {"Nabídka seznamu souborů", "The file list's menu"}},
    {"historie_sg", {"Historie nahrazení", "Replacement history"}, {"Dříve použité dvojice textů, nejnovější poslední", "Text pairs used before, the newest last"}},
    {"historie_memo1", {"Hledaný text z historie", "Text to find from the history"}, {"Hledaný text vybrané položky historie", "The text to find of the selected history entry"}},
    {"historie_memo2", {"Nový text z historie", "Replacement text from the history"}, {"Nový text vybrané položky historie", "The replacement text of the selected history entry"}},
    {"history_search_text", {"Hledat v historii", "Search the history"}, {"Text, který se v historii vyhledá", "The text to look for in the history"}},
    {"history_search_btn", {"Vyhledat v historii", "Find in the history"}, {"Najde další položku historie s hledaným textem", "Finds the next history entry with the text"}},
    {"nazvy_souboru_edit1", {"Hledaný text v názvech", "Text to find in names"}, {"Text, který se v názvech souborů nahradí; otazník zastoupí libovolný znak", "The text replaced in the file names; a question mark stands for any character"}},
    {"nazvy_souboru_edit2", {"Nový text v názvech", "Replacement text in names"}, {"Text, kterým se nalezený text v názvu nahradí; např. <002> čísluje", "The text that replaces the found text in a name; e.g. <002> numbers"}},
    {"nazvy_souboru_sg", {"Náhled nových názvů", "Preview of new names"}, {"Každý soubor seznamu: původní cesta a cesta po přejmenování", "Each file of the list: the path now and the path after renaming"}},
    {"memo1sonda", {"Hledaný text výskytů", "Occurrence search text"}, {"Text, jehož výskyty se v souborech zobrazí", "The text whose occurrences in the files are shown"}},
    {"sonda_vysledky", {"Náhled výskytů", "Preview of occurrences"}, {"Každý nález: soubor, řádek a sloupec, okolí nálezu", "Each find: the file, line and column, the surroundings of the find"}},
    {"BitBtn_move_to_soub", {"Pokračovat se soubory s nálezem", "Continue with files with occurrences"}, {"Nahradí seznam souborů soubory, ve kterých byl text nalezen", "Replaces the file list by the files where the text was found"}},
    {"btn_vyskyt_settings", {"Nastavení výskytů", "Occurrence settings"}, {"Otevře nastavení okolí nálezů a limitu", "Opens the settings of the surroundings and the limit"}},
    {"fronta_box", {"Fronta změn", "Replacement queue"}, {"Řádky fronty: vlevo co změnit, vpravo na co změnit", "The queue's rows: what to change on the left, what to change it to on the right"}},
};

// The fields of the special-definitions window, named by what they hold.
constexpr RawAccessible kAccessibleForm3[] = {
    {"Edit1", {"Nahradit až po text", "Replace up to the text"}, {"Text, po který se nahrazuje (včetně něj)", "The text up to which everything is replaced, itself included"}},
    {"SpinEdit1", {"Počet znaků za textem", "Characters after the text"}, {"Kolik znaků za hledaným textem se nahradí s ním", "How many characters after the found text are replaced with it"}},
    {"Edit2", {"Text, který nesmí následovat", "Text that must not follow"}, {"Nahradí se jen tam, kde za hledaným textem nenásleduje tento text", "Replaces only where this text does not follow the found text"}},
    {"Edit3", {"Počet znaků k odstranění", "Characters to remove"}, {"Kolik znaků se odstraní na začátku nebo na konci souboru", "How many characters are removed at the start or the end of the file"}},
    {"Edit4", {"Regulární výraz", "Regular expression"}, {"Vzor, jehož shody se nahradí", "The pattern whose matches are replaced"}},
    {"Edit5", {"Číslo řádku", "Line number"}, {"Řádek, se kterým se pracuje", "The line that is worked on"}},
    {"Edit6", {"Číslo druhého řádku", "Number of the other line"}, {"Řádek, jehož kopie se použije nebo se kterým se prohodí", "The line that is copied or swapped with"}},
    {"ComboBox1", {"Kam přidat text", "Where to add the text"}, {"Začátek nebo konec souboru", "The start or the end of the file"}},
    {"ComboBox2", {"Kde odstranit znaky", "Where to remove characters"}, {"Začátek nebo konec souboru", "The start or the end of the file"}},
    {"ComboBox3", {"Kam vložit kopii řádku", "Where to put the copy of the line"}, {"Před řádek s výskytem nebo za něj", "Before or behind the line with the occurrence"}},
    {"ComboBox4", {"Které řádky nahradit", "Which lines to replace"}, {"Řádky s hledaným textem, nebo řádky bez něj", "Lines holding the text, or lines without it"}},
    {"ComboBox5", {"Předvolby regulárních výrazů", "Regular expression presets"}, {"Vybraný vzor se vloží do pole regulárního výrazu", "The chosen pattern goes into the regular expression field"}},
    {"ComboBox6", {"Co udělat s řádkem", "What to do with the line"}, {"Operace s řádkem daného čísla", "The operation on the line of that number"}},
};

} // namespace

// The upload window and its settings window.
constexpr RawAccessible kAccessibleUpload[] = {
    {"upload_preview", {"Script pro upload", "Upload script"}, {"Příkazy, které klient provede; barevně upozornění a výsledek", "The commands the client runs; warnings and the outcome in colour"}},
    {"SpeedButton1", {"Nastavení uploadu", "Upload settings"}, {"Otevře nastavení klienta, session a cest", "Opens the settings of the client, session and paths"}},
    {"upload_mode", {"Režim přepisu", "Overwrite mode"}, {"Jak naložit se soubory, které na serveru už jsou", "What to do with files already on the server"}},
};
// Like every raw accessible table, this one gets its window name only in accessibleTexts.
constexpr RawAccessible kAccessibleUploadSettings[] = {
    {"winscp_dir", {"Cesta ke klientovi", "Client path"}, {"WinSCP nebo lftp; dvojklikem vyberete soubor", "WinSCP or lftp; double-click to choose the file"}},
    {"winscp_session", {"Session", "Session"}, {"Uložená session WinSCP nebo záložka lftp", "A stored WinSCP session or an lftp bookmark"}},
    {"sg_winscp_path", {"Cesty pro upload", "Upload paths"}, {"Každý řádek: lokální složka a cílová složka na serveru", "Each row: a local folder and its folder on the server"}},
    {"btn_add", {"Přidat řádek", "Add row"}, {"Přidá prázdný řádek cest", "Adds an empty row of paths"}},
    {"btn_del", {"Odebrat řádek", "Remove row"}, {"Odebere vybraný řádek cest", "Removes the selected row of paths"}},
};

// Merges the four raw tables into one list, tagging each row with its window's object name: the
// main window's rows first, then Form3, the upload window and its settings window.
// applyAccessibleTexts searches each control name only inside the tagged window.
const QList<AccessibleText>& accessibleTexts() {
    // The lambda runs once, on the first call; later calls return the stored list.
    static const QList<AccessibleText> list = [] {
        QList<AccessibleText> rows;
        // Each pair is decoded from UTF-8 into the Czech and English halves of the row's name and
        // description.
        for (const RawAccessible& row : kAccessible)
            rows.append({QStringLiteral("Form1"), QLatin1String(row.control),
                         {QString::fromUtf8(row.name.cs), QString::fromUtf8(row.name.en)},
                         {QString::fromUtf8(row.description.cs), QString::fromUtf8(row.description.en)}});
        // The special-definitions window's controls carry generic names such as Edit1 and
        // ComboBox1, so the tag keeps them apart from any same-named control elsewhere.
        for (const RawAccessible& row : kAccessibleForm3)
            rows.append({QStringLiteral("Form3"), QLatin1String(row.control),
                         {QString::fromUtf8(row.name.cs), QString::fromUtf8(row.name.en)},
                         {QString::fromUtf8(row.description.cs), QString::fromUtf8(row.description.en)}});
        // "SpeedButton1" here names a different control from the main window's "SpeedButton1"; the
        // "Form_upload" tag keeps the two rows apart.
        for (const RawAccessible& row : kAccessibleUpload)
            rows.append({QStringLiteral("Form_upload"), QLatin1String(row.control),
                         {QString::fromUtf8(row.name.cs), QString::fromUtf8(row.name.en)},
                         {QString::fromUtf8(row.description.cs), QString::fromUtf8(row.description.en)}});
        for (const RawAccessible& row : kAccessibleUploadSettings)
            rows.append({QStringLiteral("Form_upload_settings"), QLatin1String(row.control),
                         {QString::fromUtf8(row.name.cs), QString::fromUtf8(row.name.en)},
                         {QString::fromUtf8(row.description.cs), QString::fromUtf8(row.description.en)}});
        return rows;
    }();
    return list;
}

// Exchanged only while it is the file list's single entry and equals the text of the language
// being left.
const LocalText& fileListPlaceholder() {
    static const LocalText text{QString::fromUtf8("v těhle souborech ..."), QStringLiteral("In these files ...")};
    return text;
}

// memo1 and memo1sonda both use this text through firstLines, so both switch together when neither
// has been edited.
const LocalText& findPlaceholder() {
    static const LocalText text{QStringLiteral("... najdi tohle ..."), QStringLiteral("... find this ...")};
    return text;
}

// The whole first line of the replace editor has to equal this text exactly for the swap, the
// trailing ":)" included.
const LocalText& replacePlaceholder() {
    static const LocalText text{QString::fromUtf8("... a nahraď to tímhle :)"),
                                QStringLiteral("... and replace it with this :)")};
    return text;
}

// Object names, not texts, of the two pictures of the main window: the one in the Czech column is
// shown while Czech is active, the other while English is. The names differ in letter case, and
// findChild compares names exactly, so they must stay as written.
const LocalText& listPictureNames() {
    static const LocalText names{QStringLiteral("Image_cs"), QStringLiteral("image_en")};
    return names;
}

// Each caption names the language one switches to, so the Czech column holds "en", the caption
// shown while Czech is active. flipLanguageLabel compares the label only with the Czech column,
// and englishActive reads "cs" as English being active.
const LocalText& languageLabelCaption() {
    static const LocalText caption{QStringLiteral("en"), QStringLiteral("cs")};
    return caption;
}

} // namespace quorvex::ui::lang
