#pragma once

#include "ui/language/LanguageTables.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QObject;
class QWidget;

namespace quorvex::ui {

// The form in which two texts are compared: every "&" removed and blanks trimmed at both ends.
QString matchKey(const QString& text);

// The first row whose Czech or English text matches `text` decides: a Czech match gives the
// row's English text, an English match its Czech text, both as the row holds them. Nothing
// when no row matches.
std::optional<QString> lookUp(const lang::TextTable& table, const QString& text);

// The program's windows that exist now, in their order of creation. `mainWindow` stands for the
// main window (there may be more than one object of that name, e.g. in tests).
QList<QWidget*> windowsInCreationOrder(QWidget* mainWindow);

// Caption pass and hint pass over every control of one window. Buttons (speed buttons, i.e.
// QToolButton, excepted), group boxes, check boxes, labels and radio buttons: caption and hint;
// single-line edits (not those inside drop-downs or spin boxes): their text. Anything else is
// left alone.
void translateControls(QWidget* window);

// The texts the switch sets directly, for the language now active.
void applyExplicitTexts(const QList<QWidget*>& windows, bool toEnglish);

// Accessible names and descriptions of the controls that have no caption of their own.
void applyAccessibleTexts(const QList<QWidget*>& windows, bool english);

// Top-level entries of every popup menu that has a table, then the line-break word of the
// editors' menu.
void translateMenus(const QList<QWidget*>& windows, bool toEnglish);

// Step 1 of the switch: `langTo` names the other language now. True when English became active.
bool flipLanguageLabel(QLabel* langTo);

// The whole switch as a click on `langTo` makes it. `afterControls` runs between the control
// passes and the explicit texts (the main window recounts and lays itself out there).
// Returns true when English is active afterwards.
bool switchLanguage(QLabel* langTo, QWidget* mainWindow, const std::function<void()>& afterControls);

} // namespace quorvex::ui
