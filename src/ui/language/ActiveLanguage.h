#pragma once

#include "core/LocalText.h"

#include <QString>

class QLabel;

namespace quorvex::ui {

// The active interface language lives in one place: the caption of the main window's label
// `langTo`, which names the language one can switch to ("en" while Czech is active, "cs" while
// English is active). Everything that picks between a Czech and an English text asks here.
void registerLanguageLabel(QLabel* langTo);

// True exactly when `langTo` shows "cs". Without a registered label the interface is Czech.
bool englishActive();

inline const QString& pickText(const LocalText& text) { return text.pick(englishActive()); }

} // namespace quorvex::ui
