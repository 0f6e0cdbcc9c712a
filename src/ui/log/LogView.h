#pragma once

#include "core/LocalText.h"

#include <QDateTime>
#include <QLocale>
#include <QPlainTextEdit>

namespace quorvex::ui {

// The log strip at the bottom of the main window (objectName "log"): read-only, one line per
// entry, always scrolled to its last line. It is the only store of the log inside the program.
// The main window creates exactly one and places it; the free functions below write to it.
// A new view makes itself the active one (see activeLogView()).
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

    // The strip always shows this many lines of its font.
    static constexpr int kShownLines = 5;
    int heightForLines(int lines) const;

    QStringList lines() const;
    // True while the view holds no line at all (at start, or after "Vymazat").
    bool hasNoLines() const;

    // The two halves of an entry: a new last line, or text added to the end of the last line.
    // When there is no line to extend, the text becomes a new line of its own.
    void addLine(const QString& line);
    void extendLastLine(const QString& txt);
    // A line put just above the last one (a problem found while writing the last entry).
    void insertLineBeforeLast(const QString& line);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lines arrive in bursts (a run of few files logs every queue row). The lines of a burst go
    // into the document inside one edit block, so that the view lays them out once, and the last
    // line is shown once, when the window thread is back in its event loop.
    void beginBurst();
    void endBurst();
    void scrollToEnd();
    bool m_burstOpen = false;

    bool m_loggingEnabled = true;
};

// The log view the free functions write to: the most recently created one still alive.
TLogView* activeLogView();

// One log entry: with newLine a new stamped line, else `txt` appended to the last line.
void zapis_log(const QString& txt, bool newLine);
// Picks the English text when English is active, else the Czech one.
void zapis_log_locale(const QString& txt, const QString& txten, bool newLine);
inline void zapis_log_locale(const LocalText& text, bool newLine) { zapis_log_locale(text.cs, text.en, newLine); }

// The log file mirror; empty (the default) writes no file. Set by the command line.
void setLogFilePath(const QString& path);
QString logFilePath();

// The stamp in front of every log line: two-digit year, month and day joined by the locale's
// date separator, a blank, then the time in the locale's long time format.
QString logTimeStamp(const QDateTime& when, const QLocale& locale = QLocale::system());
// The date separator of a locale, taken from its short date format ("/" when it has none).
QString logDateSeparator(const QLocale& locale);
// The locale's long time format without its time-zone part.
QString logLongTimeFormat(const QLocale& locale);

} // namespace quorvex::ui
