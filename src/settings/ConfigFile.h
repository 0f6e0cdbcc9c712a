#pragma once

#include <QString>
#include <QStringList>

namespace quorvex::settings {

// The first line of every qx.cfg the program creates. It holds no "=", so no reader takes it for
// a key.
QString configHeader();

// Data folder + qx.cfg.
QString configPath();

// Removes blanks and control characters from both ends.
QString trimBlanks(const QString& text);

// One line as the settings loader sees it: trimmed, the key lower-cased, the value twice
// (lower-cased for switches and numbers, case kept for texts). A line without "=" has an empty
// key. Blanks around "=" stay part of the key and the value.
struct ConfigLine {
    QString key;        // lower case
    QString lowerValue; // v
    QString value;      // V
};
ConfigLine parseConfigLine(const QString& line);

// The key a line-owning writer compares: the text before the first "=", exactly as it stands
// (no trimming, no case folding); empty when the line has no "=".
QString exactKey(const QString& line);

// The file's lines in the ANSI code page. Lines end in CR LF, LF or a lone CR; a line break after
// the last line adds no empty line.
struct ConfigText {
    enum class State { Missing, Unreadable, Read };
    State state = State::Missing;
    QStringList lines;
};
ConfigText readConfigText(const QString& path);
QStringList splitConfigLines(const QString& text);

// Replaces the whole file with `text` in the ANSI code page, atomically; the data folder is
// created when needed. False (with the reason) when it cannot be written; the old file then stays.
bool writeConfigText(const QString& path, const QString& text, QString* errorText = nullptr);

// The lines a full save carries over from the old file: the two history lists and the upload
// settings, in their file order.
QStringList preservedLines(const QStringList& lines);

} // namespace quorvex::settings
