#pragma once

#include "core/LocalText.h"

#include <QPlainTextEdit>

namespace quorvex::ui {

// The log strip at the bottom of the main window (objectName "log"): read-only, one line per
// entry, always scrolled to its last line. It is the only store of the log inside the program.
// The main window creates exactly one and places it; the free functions below write to it.
class TLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLogView(QWidget* parent = nullptr);
    ~TLogView() override;

    // Mirrors the check box `chck_logovat`: while off nothing is logged at all. The window
    // hides/shows the view itself and re-runs its layout.
    void setLoggingEnabled(bool on);
    bool loggingEnabled() const;

    // A line written as it is, without a stamp (the two start lines of the program).
    void appendUnstamped(const QString& line);

    // On a language switch the first "verze" becomes "version" (to English) or back.
    void swapVersionWord(bool toEnglish);

    QStringList lines() const;
    // ... implementation detail members
};

// The log view the free functions write to (the main window registers its own).
TLogView* activeLogView();

// One log entry: with newLine a new stamped line, else `txt` appended to the last line.
void zapis_log(const QString& txt, bool newLine);
// Picks the English text when English is active, else the Czech one.
void zapis_log_locale(const QString& txt, const QString& txten, bool newLine);
inline void zapis_log_locale(const LocalText& text, bool newLine) { zapis_log_locale(text.cs, text.en, newLine); }

// The log file mirror; empty (the default) writes no file. Set by the command line.
void setLogFilePath(const QString& path);
QString logFilePath();

} // namespace quorvex::ui
