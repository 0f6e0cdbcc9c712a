/*
 * Keeps a guarded pointer to the registered language label and reads English as active exactly
 * while that label's caption is "cs".
 */
#include "ui/language/ActiveLanguage.h"

#include <QLabel>
#include <QPointer>

namespace quorvex::ui {

namespace {
QPointer<QLabel>& languageLabel() {
    static QPointer<QLabel> label;
    return label;
}
} // namespace

void registerLanguageLabel(QLabel* langTo) { languageLabel() = langTo; }

bool englishActive() {
    const QLabel* label = languageLabel();
    return label != nullptr && label->text() == QLatin1String("cs");
}

} // namespace quorvex::ui
