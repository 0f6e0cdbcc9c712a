// The find and replace editors: their context menu, zoom, counters, and the copy and swap
// buttons between them.
#include "ui/widgets/ControlNames.h"
#include "ui/window/MainWindow.h"

#include "ui/language/ActiveLanguage.h"
#include "ui/widgets/HoverLabel.h"
#include "ui/language/LanguageTables.h"
#include "ui/window/MemoEdit.h"
#include "ui/widgets/Palette.h"
#include "core/TrailingBlanks.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/texthelpers/AccentRepairWatch.h"
#include "ui/texthelpers/CharCodes.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace quorvex::ui {

using controls::u8;

namespace {

// The short name of a line-break entry: the word after "Zalomení" (or "Line break") and a blank,
// up to the next blank.
QString lineBreakName(const QString& entry) {
    // Both language forms are tried, so an entry is recognised whatever its caption's language.
    // For example, "Zalomení CRLF (0D0A 13,10 \r\n)" gives "CRLF". An entry without the word and a
    // blank gives an empty name.
    for (const QString& word : {lang::lineBreakWord().cs, lang::lineBreakWord().en}) {
        if (!entry.startsWith(word + QLatin1Char(' '))) continue;
        const QString rest = entry.mid(word.size() + 1);
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        return blank < 0 ? rest : rest.left(blank);
    }
    return {};
}

// The editor's text as the run sees it: line breaks as CR LF.
QString crlfText(const QTextEdit* editor) {
    QString text = editor->toPlainText();
    // toPlainText uses \n only, so every break is widened. Counters and code lists built on this
    // see two characters per break.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// Lines as the user counts them: none for an empty text, and an empty last line after a final
// line break does not count.
int lineCount(const QTextEdit* editor) {
    const QTextDocument* doc = editor->document();
    int lines = doc->blockCount();
    // For example, "a\nb\n" has three blocks, the last one empty, so it counts 2 lines. An empty
    // document is one empty block and gives 0.
    if (doc->lastBlock().text().isEmpty()) --lines;
    return std::max(0, lines);
}

// The warning beside the replace editor while the option is on: how many blanks the start of a
// run will take off the ends of its lines.
void showTrailingBlanks(const TForm1* window, const QTextEdit* editor, QLabel* warning) {
    // The option is found by objectName. When it is missing or off, the count is 0 and the warning
    // is hidden.
    const auto* option = window->findChild<QAction*>(QStringLiteral("mazat_mezery"));
    const qsizetype blanks = option && option->isChecked() ? trailingBlankCount(editor->toPlainText()) : 0;
    warning->setVisible(blanks > 0);
    if (blanks == 0) return;
    warning->setToolTip(englishActive()
                            ? QString::number(blanks) + QStringLiteral(" spaces at the end of lines have been automatically "
                                                                      "removed in the text.")
                            : u8("V textu bylo automaticky odstraněno ") + QString::number(blanks) +
                                  u8(" mezer na konci řádků."));
    warning->raise();
}

bool listHasRealEntries(const QListWidget* list) {
    // A single entry equal to the placeholder in either language counts as an empty list. Two or
    // more entries always count as real.
    if (list->count() == 0) return false;
    if (list->count() > 1) return true;
    const QString only = list->item(0)->text();
    return only != lang::fileListPlaceholder().cs && only != lang::fileListPlaceholder().en;
}

} // namespace

void TForm1::buildEditorMenu() {
    m_editorMenu = new QMenu(this);
    m_editorMenu->setObjectName(QStringLiteral("PopupMenu2"));
    auto add = [this](const char* name, const QString& caption) {
        QAction* action = m_editorMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // Shortcuts work while either editor has the focus.
    auto bindToEditors = [this](QAction* action, const QKeySequence& keys) {
        action->setShortcut(keys);
        // With WidgetShortcut, a key works only while a widget holding the action has focus, which
        // is why the action is added to both editors.
        action->setShortcutContext(Qt::WidgetShortcut);
        m_memo1->addAction(action);
        m_memo2->addAction(action);
    };
    // The focused editor is used. With neither focused, the editor the menu was last prepared for
    // is used, or the find editor if there was none.
    auto target = [this]() -> TMemoEdit* {
        if (m_memo1->hasFocus()) return m_memo1;
        if (m_memo2->hasFocus()) return m_memo2;
        return m_menuEditor ? m_menuEditor : m_memo1;
    };

    m_showOccurrences = add("zobraz_vyskyty_popup", u8("Zobraz výskyty"));
    connect(m_showOccurrences, &QAction::triggered, this, [this, target] { Q_EMIT occurrencesRequested(target()); });
    m_paste = add("vlozit_popup", u8("Vložit"));
    connect(m_paste, &QAction::triggered, this, [this, target] { pasteInto(target()); });
    m_clear = add("vymazat_popup", u8("Vymazat"));
    connect(m_clear, &QAction::triggered, this, [this, target] {
        TMemoEdit* editor = target();
        editor->clear();
        // The typing format is reset too, so text typed next does not carry the formatting last
        // under the cursor.
        editor->setCurrentCharFormat(TMemoEdit::normalFormat());
    });
    m_editorMenu->addSeparator();
    m_specialSelection = add("specdef_popup", u8("Speciální výběr"));
    bindToEditors(m_specialSelection, QKeySequence(Qt::CTRL | Qt::Key_D));
    // The entry just clicks m_btnSd, so the menu and the button run one handler.
    connect(m_specialSelection, &QAction::triggered, m_btnSd, &QPushButton::click);
    m_showAscii = add("showASC", u8("Zobrazit ASCII"));
    m_showAscii->setCheckable(true);
    m_showAscii->setToolTip(u8("zobrazí ASCII kód všech znaků textu, který se má měnit"));
    bindToEditors(m_showAscii, QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(m_showAscii, &QAction::toggled, this, &TForm1::toggleCharCodes);
    m_trimSpaces = add("mazat_mezery", u8("Mazat mezery na koncích"));
    m_trimSpaces->setCheckable(true);
    // toggled refreshes the warning on every change of state. triggered, below, reacts only to
    // user clicks and shows its note once per window, remembered in a dynamic property.
    connect(m_trimSpaces, &QAction::toggled, this, [this] { showTrailingBlanks(this, m_memo2, m_memo2Warning); });
    connect(m_trimSpaces, &QAction::triggered, this, [this](bool on) {
        if (!on || property("trimNoteShown").toBool()) return;
        setProperty("trimNoteShown", true);
        showMsgLocale(u8("Automaticky vymaže mezery a tabulátory na koních všech řádků. Ke smazání dojde až při spuštění "
                         "nahrazování, do té doby se text nemění."),
                      QStringLiteral("Automatically deletes spaces and tabs at the end of all lines. Deletion occurs only "
                                     "when the replacement starts, until then the text is not changed."));
    });
    // While the option is on, the warning count follows each edit of the replace text.
    connect(m_memo2, &QTextEdit::textChanged, this, [this] {
        if (m_trimSpaces->isChecked()) showTrailingBlanks(this, m_memo2, m_memo2Warning);
    });
    m_editorMenu->addSeparator();

    m_lineBreakGroup = new QActionGroup(m_editorMenu);
    // Each caption starts with the word lineBreakName looks for. The short name after it is what
    // chooseLineBreak writes into a break label and what prepareEditorMenu compares against.
    static constexpr const char* kLineBreaks[][2] = {
        {"zalomeni_LF", "Zalomení LF (0A 10 \\n)"},          {"zalomeni_CRLF", "Zalomení CRLF (0D0A 13,10 \\r\\n)"},
        {"zalomeni_CR", "Zalomení CR (0D 13 \\r)"},          {"zalomeni_RS", "Zalomení RS (1E 30 \\036)"},
        {"zalomeni_LFCR", "Zalomení LFCR (0A0D 10,13 \\n\\r)"}, {"zalomeni_NL", "Zalomení NL (15 21 \\025)"},
    };
    for (const auto& entry : kLineBreaks) {
        QAction* item = add(entry[0], u8(entry[1]));
        item->setCheckable(true);
        m_lineBreakGroup->addAction(item);
    }
    // A QActionGroup is exclusive by default, so checking one entry unchecks the others.
    connect(m_lineBreakGroup, &QActionGroup::triggered, this, &TForm1::chooseLineBreak);
    m_editorMenu->addSeparator();

    // A disabled entry used only to show the zoom level. prepareEditorMenu fills in its text.
    m_zoomLevel = add("zoom_uroven_popup", QString());
    m_zoomLevel->setEnabled(false);
    m_zoomPlus = add("zoom_plus_popup", QStringLiteral("Zoom +"));
    connect(m_zoomPlus, &QAction::triggered, this, &TForm1::zoomIn);
    m_zoomMinus = add("zoom_minus_popup", QStringLiteral("Zoom -"));
    connect(m_zoomMinus, &QAction::triggered, this, &TForm1::zoomOut);
    m_zoomReset = add("zoom_reset_popup", QStringLiteral("Zoom reset"));
    bindToEditors(m_zoomReset, QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_zoomReset, &QAction::triggered, this, &TForm1::zoomReset);

    // Prepared once for the find editor, so visibility and checks are set before the first popup.
    prepareEditorMenu(m_memo1);

    for (TMemoEdit* memo : {m_memo1, m_memo2}) new TAccentRepairWatch(memo);
    // The last entry of a long text is "…", which stands for no character.
    connect(m_ascii, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The clicked row is passed as the character index into the find editor's text.
        if (item->text() != u8("…")) selectCodeCharacter(m_memo1, m_ascii->row(item));
    });
    connect(m_ascii, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->text() != u8("…")) changeCodeCharacter(m_memo1, m_ascii->row(item), this);
    });
}

void TForm1::prepareEditorMenu(TMemoEdit* editor) {
    m_menuEditor = editor;
    // The find-only entries and the replace-only trim option switch with the editor the menu opens
    // for.
    const bool find = editor == m_memo1;
    m_specialSelection->setVisible(find);
    m_showAscii->setVisible(find);
    m_trimSpaces->setVisible(!find);

    const bool hasText = !editor->document()->isEmpty();
    m_clear->setEnabled(hasText);
    // Occurrences need text and a real file list. In the find editor they also need no
    // special-definition marker (firstMarkerPosition below 0).
    m_showOccurrences->setEnabled(hasText && listHasRealEntries(m_soub) && (!find || editor->firstMarkerPosition() < 0));

    const QString current = (find ? m_breakline1 : m_breakline2)->text();
    // An entry is checked only if its short name matches that editor's break label. If none
    // matches, no entry is checked.
    for (QAction* item : m_lineBreakGroup->actions()) item->setChecked(lineBreakName(item->text()) == current);

    m_zoomLevel->setText(QStringLiteral("Zoom: %1%").arg(editorZoom()));
    // Reset is greyed out at normal zoom.
    m_zoomReset->setEnabled(editorZoom() != kNormalZoom);
}

void TForm1::openEditorMenu(TMemoEdit* editor, const QPoint& globalPos) {
    prepareEditorMenu(editor);
    m_editorMenu->popup(globalPos);
}

void TForm1::chooseLineBreak(QAction* item) {
    const QString name = lineBreakName(item->text());
    if (name.isEmpty()) return;
    item->setChecked(true);
    (m_menuEditor == m_memo2 ? m_breakline2 : m_breakline1)->setText(name);
    layoutWindow();
}

int TForm1::editorZoom() const { return m_memo1->zoom(); }

void TForm1::setEditorZoom(int percent) {
    // Both editors always share one zoom, clamped to kMinZoom..kMaxZoom. editorZoom reads it back
    // from the find editor.
    const int zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    m_memo1->setZoom(zoom);
    m_memo2->setZoom(zoom);
}

void TForm1::zoomIn() {
    if (editorZoom() < kMaxZoom) setEditorZoom(editorZoom() + kZoomStep);
}

// There is no check here: the clamp in setEditorZoom stops zooming out at kMinZoom.
void TForm1::zoomOut() { setEditorZoom(editorZoom() - kZoomStep); }

void TForm1::zoomReset() { setEditorZoom(kNormalZoom); }

void TForm1::pasteInto(TMemoEdit* editor) {
    // The whole text is replaced, not inserted at the cursor. It goes in with the normal format,
    // so no old formatting survives.
    editor->clear();
    editor->setCurrentCharFormat(TMemoEdit::normalFormat());
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) editor->textCursor().insertText(text, TMemoEdit::normalFormat());
}

void TForm1::copyDown() {
    m_memo1->clearPlaceholder();
    // Only plain text is copied down, whereas copyUp carries rich content, formatting included.
    m_memo2->setPlainText(m_memo1->toPlainText());
}

void TForm1::copyUp() {
    m_memo2->clearPlaceholder();
    m_memo1->setRichContent(m_memo2->richContent());
}

void TForm1::swapEditors() {
    m_memo1->clearPlaceholder();
    m_memo2->clearPlaceholder();
    // The special-definition marker stays behind: it only has a meaning in the find text.
    if (const int marker = m_memo1->firstMarkerPosition(); marker >= 0) {
        QTextCursor cursor(m_memo1->document());
        cursor.setPosition(marker);
        // The marker is one character. Removing it before the swap keeps it out of the replace
        // editor.
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // The find content is saved first, because setting the find editor overwrites it.
    const QTextDocumentFragment find = m_memo1->richContent();
    m_memo1->setRichContent(m_memo2->richContent());
    m_memo2->setRichContent(find);
}

void TForm1::updateCounters() {
    // The counters may be asked for before their labels exist, and nothing is done then.
    if (m_velikost1 == nullptr) return;
    const bool english = englishActive();
    auto show = [english](const QTextEdit* editor, QLabel* size, QLabel* lines) {
        // Characters are counted in CR LF form. For example, "ab\ncd" counts 6 characters and 2
        // lines.
        const auto n = crlfText(editor).size();
        const int count = lineCount(editor);
        if (english) {
            // "s" is added only above 1, so 0 reads "0 char".
            size->setText(QStringLiteral("%1 char%2").arg(n).arg(n > 1 ? QStringLiteral("s") : QString()));
            lines->setText(QStringLiteral("%1 line%2").arg(count).arg(count > 1 ? QStringLiteral("s") : QString()));
        } else {
            size->setText(QStringLiteral("%1 ").arg(n) + u8("znaků"));
            // Czech takes "řádky" for 2 to 4, and "řádek" for every other count, 0 included.
            lines->setText(QStringLiteral("%1 ").arg(count) + (count >= 2 && count <= 4 ? u8("řádky") : u8("řádek")));
        }
        QPalette p = size->palette();
        // From 2048 characters on, the count turns red.
        p.setColor(QPalette::WindowText, n < 2048 ? kEditorText : kCounterLimitText);
        size->setPalette(p);
    };
    show(m_memo1, m_velikost1, m_radek1);
    show(m_memo2, m_velikost2, m_radek2);
}

void TForm1::toggleCharCodes(bool on) {
    // The list is filled only when the option is turned on. It is not refreshed here while it is
    // shown.
    if (on) fillCharCodes();
    m_ascii->setVisible(on);
    m_ascii->raise();
}

void TForm1::fillCharCodes() {
    static constexpr int kMaxItems = 2047;
    const QString text = crlfText(m_memo1);
    m_ascii->clear();
    // At most 2047 characters are listed. Each item reads position from 1, UTF-16 code value, then
    // the character. For example, "A" at the start gives "1:65 A".
    const auto shown = std::min<qsizetype>(text.size(), kMaxItems);
    QStringList items;
    items.reserve(shown + 1);
    for (qsizetype i = 0; i < shown; ++i)
        items.append(QStringLiteral("%1:%2 %3").arg(i + 1).arg(text.at(i).unicode()).arg(text.at(i)));
    // The "…" item is added once the text reaches 2047 characters. So a text of exactly 2047 shows
    // all of them plus "…".
    if (text.size() >= kMaxItems) items.append(u8("…"));
    m_ascii->addItems(items);
}

} // namespace quorvex::ui
