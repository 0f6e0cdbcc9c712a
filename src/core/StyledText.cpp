/*
 * Builds and queries StyledText. plain and append grow the text and its runs together. A part
 * whose style matches the last run is merged into it, so runs stay non-empty and neighbouring runs
 * never have the same style. colourAt and boldAt find a character's run by walking the runs from
 * the start.
 */
#include "core/StyledText.h"

namespace quorvex {

namespace {

// The run holding `index`, or nullptr outside the text.
const StyleRun* runAt(const QList<StyleRun>& runs, qsizetype index) {
    if (index < 0) return nullptr;
    for (const StyleRun& run : runs) {
        // Example: with runs of lengths 3 and 2, index 4 is not below 3 and becomes 1, which is
        // below 2, so the second run is returned.
        if (index < run.length) return &run;
        index -= run.length;
    }
    return nullptr;
}

} // namespace

StyledText StyledText::plain(const QString& text) {
    StyledText out;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // "\r\n" must be replaced first; otherwise its '\r' would become a second '\n' and add an
    // extra line break.
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.append(normalised);
    return out;
}

void StyledText::append(QStringView part, std::optional<Rgb> colour, bool bold) {
    if (part.isEmpty()) return;
    text.append(part);
    if (!runs.isEmpty() && runs.last().colour == colour && runs.last().bold == bold) {
        runs.last().length += part.size();
        return;
    }
    runs.append(StyleRun{part.size(), colour, bold});
}

std::optional<Rgb> StyledText::colourAt(qsizetype index) const {
    const StyleRun* run = runAt(runs, index);
    return run ? run->colour : std::nullopt;
}

bool StyledText::boldAt(qsizetype index) const {
    const StyleRun* run = runAt(runs, index);
    return run && run->bold;
}

} // namespace quorvex
