#include "core/Base64Text.h"
#include "engine/MarkerColours.h"
#include "ui/window/MemoEdit.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::engine;

// The find editor's content goes to rich text values and back without losing a marker's colour,
// also through the saved field form.
TEST(MemoStyledText, MarkersSurviveTheEditorAndTheSavedForm) {
    ui::TMemoEdit memo({QStringLiteral("... najdi tohle ..."), QStringLiteral("... find this ...")},
                       ui::TMemoEdit::ClearPlaceholderOn::Click);
    for (int kind = 1; kind <= 9; ++kind) {
        SCOPED_TRACE(kind);
        StyledText text;
        text.append(u"řádek\nab", kNormalFindColour);
        text.append(u"»", markerColour(kind), true);
        text.append(u"cd", kNormalFindColour);
        memo.setStyledText(text);
        EXPECT_EQ(memo.toPlainText(), QStringLiteral("řádek\nab»cd"));
        EXPECT_EQ(memo.firstMarkerPosition(), 8);

        const StyledText back = memo.styledText();
        EXPECT_EQ(back, text);
        EXPECT_EQ(readSpecialDefinition(back), (SpecialDefinition{kind, 10})) << "the line break counts as CR LF";

        ui::TMemoEdit loaded({}, ui::TMemoEdit::ClearPlaceholderOn::Enter);
        loaded.setStyledText(base64ToStyledText(richedit2base64(back)));
        EXPECT_EQ(readSpecialDefinition(loaded.styledText()), (SpecialDefinition{kind, 10}));
    }

    // A "»" typed in the normal colour is ordinary text.
    memo.setPlainText(QStringLiteral("a»b"));
    EXPECT_EQ(readSpecialDefinition(memo.styledText()).kind, 0);
}
