/*
 * Switches every open window between Czech and English texts. switchLanguage first flips the
 * language label, then gathers the open windows in the order windowOrder gives and runs the
 * caption and hint pass over each window's own controls. That pass looks each current text up in
 * tables that map both ways, so one call works in either direction. A caller hook runs next, then
 * applyExplicitTexts sets the texts chosen by the target language alone, and translateMenus ends
 * with the popup menus.
 */
#include "ui/language/LanguageSwitch.h"

#include "ui/log/LogView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace quorvex::ui {

namespace {

// Strips only the space character from both ends; tabs and line breaks stay. Example: "  save "
// gives "save", and an all-blank text gives an empty string, which lookUp treats as no match.
QString trimBlanks(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' ')) ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' ')) --to;
    return text.mid(from, to - from);
}

QWidget* windowNamed(const QList<QWidget*>& windows, const QString& name) {
    for (QWidget* window : windows)
        if (window->objectName() == name) return window;
    return nullptr;
}

// Searches all descendants of the named window, not only its direct children; null when the window
// is not open, the control is missing, or it is not a T.
template <typename T>
T* controlOf(const QList<QWidget*>& windows, const QString& window, const QString& control) {
    QWidget* owner = windowNamed(windows, window);
    return owner ? owner->findChild<T*>(control) : nullptr;
}

// Drop-downs and spin boxes are controls of their own kind; their inner edit is not a
// single-line edit box of the window.
bool isInnerEdit(const QLineEdit* edit) {
    const QObject* parent = edit->parent();
    return qobject_cast<const QComboBox*>(parent) != nullptr || qobject_cast<const QAbstractSpinBox*>(parent) != nullptr;
}

template <typename Setter>
void translateText(const lang::TextTable& table, const QString& current, Setter set) {
    if (const auto result = lookUp(table, current)) set(*result);
}

// A QToolButton is also a QAbstractButton, so it has to be caught inside the button branch to be
// left untouched. Check boxes and radio buttons reach the button branch too. Single-line edits get
// their text translated, never their hint.
void translateControl(QWidget* w) {
    const lang::TextTable& captions = lang::captionTable();
    const lang::TextTable& hints = lang::hintTable();
    auto translateHint = [&hints](QWidget* control) {
        translateText(hints, control->toolTip(), [control](const QString& t) { control->setToolTip(t); });
    };
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (qobject_cast<QToolButton*>(w)) return; // speed buttons keep their texts
        translateText(captions, button->text(), [button](const QString& t) { button->setText(t); });
        translateHint(button);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        translateText(captions, group->title(), [group](const QString& t) { group->setTitle(t); });
        translateHint(group);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        translateText(captions, label->text(), [label](const QString& t) { label->setText(t); });
        translateHint(label);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (isInnerEdit(edit)) return;
        translateText(captions, edit->text(), [edit](const QString& t) { edit->setText(t); });
    }
}

// Only the first occurrence is replaced; when `from` is absent the text comes back unchanged.
QString replaceFirst(QString text, const QString& from, const QString& to) {
    const qsizetype at = text.indexOf(from);
    if (at >= 0) text.replace(at, from.size(), to);
    return text;
}

// Pieces apply in table order, each from the text of the language being left to the target's, once
// per piece. Example with toEnglish true: "načíst v UTF-8" becomes "read as UTF-8".
QString substitute(QString text, const lang::TextTable& pieces, bool toEnglish) {
    for (const LocalText& piece : pieces) text = replaceFirst(text, piece.pick(!toEnglish), piece.pick(toEnglish));
    return text;
}

// The first line of an editor becomes `to` when it is exactly `from`; the rest stays.
void exchangeFirstLine(QWidget* editor, const QString& from, const QString& to) {
    QTextDocument* document = nullptr;
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) document = rich->document();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) document = plain->document();
    if (document == nullptr) return;
    const QTextBlock first = document->firstBlock();
    // The whole first block must match, so a first line the user has typed over is kept.
    if (first.text() != from) return;
    QTextCursor cursor(first);
    // The selection runs from the block's start to its end, so inserting replaces only that line
    // and the blocks below keep their text.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(to);
}

// Texts are set by position, not looked up, so the current texts need not match any table. Combo
// boxes get item texts, item views the horizontal header of their model, both stopping at the
// shorter of the control's count and the list. Example: a two-column grid given three texts gets
// two headers.
void setItemTexts(QWidget* control, const QStringList& texts) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        for (int i = 0; i < combo->count() && i < texts.size(); ++i) combo->setItemText(i, texts.at(i));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(control); view && view->model()) {
        for (int i = 0; i < view->model()->columnCount() && i < texts.size(); ++i)
            view->model()->setHeaderData(i, Qt::Horizontal, texts.at(i));
    }
}

} // namespace

// Example: "&Proveď nahrazení " and "Proveď nahrazení" share the key "Proveď nahrazení", so a
// moved mnemonic or a trailing blank never blocks a match.
QString matchKey(const QString& text) {
    QString key = text;
    key.remove(QLatin1Char('&'));
    return trimBlanks(key);
}

std::optional<QString> lookUp(const lang::TextTable& table, const QString& text) {
    const QString key = matchKey(text);
    if (key.isEmpty()) return std::nullopt;
    // Rows are tried in order, and within a row the Czech column first. Example: "&Použít" matches
    // the row {"&Použít", "&Use"} and gives "&Use", ampersand included.
    for (const LocalText& row : table) {
        if (matchKey(row.cs) == key) return row.en;
        if (matchKey(row.en) == key) return row.cs;
    }
    return std::nullopt;
}

// At most one window per name, in windowOrder's order; names with no open window are skipped, so
// the list may be shorter. A given `mainWindow` always stands for the main name, and it is never
// taken for another name.
QList<QWidget*> windowsInCreationOrder(QWidget* mainWindow) {
    const QList<QWidget*> topLevel = QApplication::topLevelWidgets();
    QList<QWidget*> windows;
    for (const QString& name : lang::windowOrder()) {
        if (mainWindow && name == mainWindow->objectName()) {
            windows.append(mainWindow);
            continue;
        }
        for (QWidget* window : topLevel) {
            if (window->objectName() == name && window != mainWindow) {
                windows.append(window);
                break;
            }
        }
    }
    return windows;
}

void translateControls(QWidget* window) {
    // findChildren walks depth first in the order the children were created.
    // A window owned by another one (the ask dialog of the main window) is translated on its own
    // turn, not as part of its owner: twice would switch it back.
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls)
        if (control->window() == window) translateControl(control);
}

void applyExplicitTexts(const QList<QWidget*>& windows, bool toEnglish) {
    for (const lang::WindowCaption& caption : lang::windowCaptions())
        if (QWidget* window = windowNamed(windows, caption.window)) window->setWindowTitle(caption.caption.pick(toEnglish));

    const QString mainName = lang::windowOrder().first();
    auto* tabControl = controlOf<QWidget>(windows, mainName, QStringLiteral("karty"));
    // Only direct children of "karty" are searched for the tab bar; tab i gets row i, so extra
    // tabs or rows are left over.
    auto* tabs = tabControl ? tabControl->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (tabs) {
        const lang::TextTable& captions = lang::tabCaptions();
        for (int i = 0; i < tabs->count() && i < captions.size(); ++i) tabs->setTabText(i, captions.at(i).pick(toEnglish));
    }

    // The placeholder entry changes only while it is the list's one and only entry.
    if (auto* list = controlOf<QListWidget>(windows, mainName, QStringLiteral("soub"))) {
        const LocalText& placeholder = lang::fileListPlaceholder();
        if (list->count() == 1 && list->item(0)->text() == placeholder.pick(!toEnglish))
            list->item(0)->setText(placeholder.pick(toEnglish));
    }

    for (const lang::FirstLine& line : lang::firstLines())
        if (auto* editor = controlOf<QWidget>(windows, line.window, line.control))
            exchangeFirstLine(editor, line.text.pick(!toEnglish), line.text.pick(toEnglish));

    for (const lang::Substitution& s : lang::substitutions()) {
        QWidget* control = controlOf<QWidget>(windows, s.window, s.control);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            for (int i = 0; i < combo->count(); ++i) combo->setItemText(i, substitute(combo->itemText(i), s.pieces, toEnglish));
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(substitute(label->text(), s.pieces, toEnglish));
        }
    }

    if (auto* log = controlOf<TLogView>(windows, mainName, QStringLiteral("log"))) log->swapVersionWord(toEnglish);

    for (const lang::ItemList& list : lang::itemLists())
        if (QWidget* control = controlOf<QWidget>(windows, list.window, list.control))
            setItemTexts(control, toEnglish ? list.en : list.cs);

    applyAccessibleTexts(windows, toEnglish);

    // The list draws the encoding names in the active language; entries whose text did not
    // change would otherwise keep the old words until something else repaints them.
    if (auto* list = controlOf<QListWidget>(windows, mainName, QStringLiteral("soub"))) list->viewport()->update();

    // When both pictures exist, exactly one is visible afterwards: the Czech one for Czech, the
    // English one for English.
    const LocalText& pictures = lang::listPictureNames();
    if (auto* czech = controlOf<QWidget>(windows, mainName, pictures.cs)) czech->setVisible(!toEnglish);
    if (auto* english = controlOf<QWidget>(windows, mainName, pictures.en)) english->setVisible(toEnglish);
}

// Rows for windows that are not open are skipped; every matching control gets both texts of the
// requested language.
void applyAccessibleTexts(const QList<QWidget*>& windows, bool english) {
    for (const lang::AccessibleText& row : lang::accessibleTexts()) {
        QWidget* owner = windowNamed(windows, row.window);
        if (owner == nullptr) continue;
        for (QWidget* control : owner->findChildren<QWidget*>(row.control)) {
            if (control->window() != owner) continue; // a dialog the window owns has its own turn
            control->setAccessibleName(row.name.pick(english));
            control->setAccessibleDescription(row.description.pick(english));
        }
    }
}

// Entries are looked up both ways like control captions; only the menu's own actions are visited
// and entries no row knows keep their text.
void translateMenus(const QList<QWidget*>& windows, bool toEnglish) {
    for (const lang::MenuTable& table : lang::menuTables()) {
        auto* menu = controlOf<QMenu>(windows, table.window, table.menu);
        if (menu == nullptr) continue;
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator()) continue;
            if (const auto result = lookUp(table.rows, entry->text())) entry->setText(*result);
        }
    }
    const QString mainName = lang::windowOrder().first();
    // After the table pass, the first occurrence of the line-break word of the language being left
    // is swapped in each entry for the target's word.
    if (auto* editorMenu = controlOf<QMenu>(windows, mainName, QStringLiteral("PopupMenu2"))) {
        const LocalText& word = lang::lineBreakWord();
        for (QAction* entry : editorMenu->actions())
            if (!entry->isSeparator()) entry->setText(replaceFirst(entry->text(), word.pick(!toEnglish), word.pick(toEnglish)));
    }
}

// Example: the label shows "en", which equals the Czech column, so English becomes active and the
// label becomes "cs"; any other caption, "cs" included, makes Czech active and sets "en".
bool flipLanguageLabel(QLabel* langTo) {
    const LocalText& caption = lang::languageLabelCaption();
    const bool toEnglish = langTo->text() == caption.cs; // "en": Czech is active now
    langTo->setText(caption.pick(toEnglish));
    return toEnglish;
}

// The label flips first, so englishActive already reports the new language in every later step and
// inside `afterControls`; menus are translated last.
bool switchLanguage(QLabel* langTo, QWidget* mainWindow, const std::function<void()>& afterControls) {
    const bool toEnglish = flipLanguageLabel(langTo);
    const QList<QWidget*> windows = windowsInCreationOrder(mainWindow);
    for (QWidget* window : windows) translateControls(window);
    if (afterControls) afterControls();
    applyExplicitTexts(windows, toEnglish);
    translateMenus(windows, toEnglish);
    return toEnglish;
}

} // namespace quorvex::ui
