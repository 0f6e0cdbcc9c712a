#pragma once

#include "core/LocalText.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every text the language switch exchanges, as data. The switch itself lives in
// LanguageSwitch; the windows only carry the Czech texts they are designed with.
namespace quorvex::ui::lang {

using TextTable = QList<LocalText>;

// The windows of the program by objectName, in the order they are created. The switch walks
// them in this order; a window that does not exist (yet) is left out.
const QStringList& windowOrder();

// Captions of buttons, group boxes, check boxes, labels and radio buttons, and the content of
// single-line edits.
const TextTable& captionTable();
// Hints (tool tips) of buttons, group boxes, check boxes, labels and radio buttons.
const TextTable& hintTable();

// One table per popup menu; only the menu's top-level entries are looked up.
struct MenuTable {
    QString window; // objectName of the window that owns the menu
    QString menu;   // objectName of the QMenu
    TextTable rows;
};
const QList<MenuTable>& menuTables();

// In the editors' menu every entry caption has this word exchanged (first occurrence), which
// renames the line-break entries.
const LocalText& lineBreakWord();

// ---- Texts the switch sets directly ----

struct WindowCaption {
    QString window;
    LocalText caption;
};
const QList<WindowCaption>& windowCaptions();

// Captions of the main window's seven tabs, index 0 to 6.
const TextTable& tabCaptions();

// Drop-down lists (and grid headers) whose entries are rewritten by position; the selected
// entry stays selected.
struct ItemList {
    QString window;
    QString control;
    QStringList cs;
    QStringList en;
};
const QList<ItemList>& itemLists();

// Controls in which the first occurrence of each piece is exchanged: in every entry of a
// drop-down list, or in the text of a label.
struct Substitution {
    QString window;
    QString control;
    TextTable pieces;
};
const QList<Substitution>& substitutions();

// Editors whose first line is exchanged only when it is exactly the other language's text.
struct FirstLine {
    QString window;
    QString control;
    LocalText text;
};
const QList<FirstLine>& firstLines();

// What a screen reader says for a control that shows no caption of its own (editors, lists,
// grids, icon-only buttons): its accessible name and description in each language.
struct AccessibleText {
    QString window;
    QString control;
    LocalText name;
    LocalText description;
};
const QList<AccessibleText>& accessibleTexts();

// The placeholder entry of the working file list, and the two editor placeholders.
const LocalText& fileListPlaceholder();
const LocalText& findPlaceholder();
const LocalText& replacePlaceholder();

// The two pictures over the empty file list: exactly one is visible.
const LocalText& listPictureNames();

// The caption of `langTo` in each language (it names the language one can switch to).
const LocalText& languageLabelCaption();

} // namespace quorvex::ui::lang
