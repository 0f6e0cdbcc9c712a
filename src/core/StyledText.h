#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace quorvex {

struct Rgb {
    quint8 r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A stretch of characters drawn alike.
struct StyleRun {
    qsizetype length = 0;
    std::optional<Rgb> colour; // nullopt: the editor's default colour
    bool bold = false;
    bool operator==(const StyleRun&) const = default;
};

// The content of a rich-text editor as far as the program cares: the text and, per character,
// its colour and boldness.
struct StyledText {
    QString text;         // line breaks are single '\n' characters, as a rich-text editor holds them
    QList<StyleRun> runs; // cover `text` exactly, in order, no empty runs, neighbours never equal

    // The text in one default run; "\r\n" and a lone "\r" become '\n'.
    static StyledText plain(const QString& text);

    // Adds `part` at the end in the given style (an empty part changes nothing).
    void append(QStringView part, std::optional<Rgb> colour = std::nullopt, bool bold = false);

    // The style of the character at `index`; outside the text the default (nullopt, not bold).
    // Each call walks the runs: code that visits every character walks `runs` itself instead.
    std::optional<Rgb> colourAt(qsizetype index) const;
    bool boldAt(qsizetype index) const;

    bool operator==(const StyledText&) const = default;
};

} // namespace quorvex
