#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvex::settings {

// One setting read from qx.cfg, checked and ready for the window to apply, in file order.
struct LoadedSetting {
    QString key;    // as the key table writes it
    QString value;  // see below
    QString second; // the second part of a pair
    int number = 0; // Int keys
    bool flag = false; // Bool keys: the state to set
    // value: Text and Colour keys the text as it stands; Base64 keys the decoded text;
    // "menic_znaku" the first decoded text; "conahradit" the first undecoded rich field;
    // "whatToSave" the switches.
    bool operator==(const LoadedSetting&) const = default;
};

// A setting of a window created later, kept for the second pass: key in lower case, value as it
// stands (the two "useknout" texts already decoded).
struct PendingSetting {
    QString key;
    QString value;
    bool operator==(const PendingSetting&) const = default;
};

// A number key whose value is no whole number: the line is left out.
struct BadNumberLine {
    int lineNumber = 0; // 1-based
    QString key;
    QString value; // as it stands, cut to kBadNumberShown characters and "..." when longer
};
// A damaged file may hold megabytes on one line; the log needs only enough to find it.
inline constexpr qsizetype kBadNumberShown = 200;

struct LoadedConfig {
    QList<LoadedSetting> settings;     // the first pass
    QList<PendingSetting> pending;     // the second pass (PendingSettings)
    QString language;                  // the value of the last "lang", lower case
    bool openBrowser = false;          // "panelLoad" was TRUE
    bool updateCheckOff = false;       // "update_check" was FALSE
    bool widthRead = false;
    std::optional<int> memoZoom;       // the last "memozoom"
    QList<BadNumberLine> badNumbers;
};

// Reads the lines of qx.cfg by the loader's rules.
LoadedConfig loadConfigLines(const QStringList& lines);

// Whole decimal numbers with an optional sign, blanks around allowed.
std::optional<int> parseWholeNumber(const QString& text);

// The value of a pending setting that is a number, when it is one.
std::optional<int> pendingNumber(const PendingSetting& pending);

} // namespace quorvex::settings
