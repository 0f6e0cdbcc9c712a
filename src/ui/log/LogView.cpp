#include "ui/log/LogView.h"

#include "ui/language/ActiveLanguage.h"
#include "ui/log/TextViewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

namespace quorvex::ui {

namespace {

QPointer<TLogView>& currentView() {
    static QPointer<TLogView> view;
    return view;
}

struct LogFileState {
    QString path;
    bool failureReported = false;
};

LogFileState& logFile() {
    static LogFileState state;
    return state;
}

// Far more than a line of the log needs; a longer piece (a huge value from a hand-edited
// qx.cfg, a pasted text) would take the view tens of seconds to lay out. The log file, if one is
// written, keeps the piece whole.
constexpr qsizetype kLongestViewPiece = 4000;

// Lines in the view are blocks; a text carrying its own line breaks spreads over several.
QString viewText(const QString& txt) {
    QString t = txt.size() > kLongestViewPiece
                    ? txt.left(txt.at(kLongestViewPiece - 1).isHighSurrogate() ? kLongestViewPiece - 1 : kLongestViewPiece) +
                          QStringLiteral("…")
                    : txt;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool appendToFile(const QString& path, const QByteArray& bytes, bool createWithWholeView) {
    QFile file(path);
    if (createWithWholeView) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    } else if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    if (file.write(bytes) != bytes.size()) return false;
    return file.flush();
}

// A file that cannot be written must not take the program down, nor flood the log: the
// problem is told once, in the view only, until the path is set again. The report goes above
// the entry that failed, so that texts appended later still complete that entry.
void reportFileFailure(TLogView* view, const QString& stamp, const QString& path) {
    LogFileState& state = logFile();
    if (state.failureReported) return;
    state.failureReported = true;
    const LocalText message{QStringLiteral("Nelze zapisovat do souboru logu ") + path,
                            QStringLiteral("Cannot write to the log file ") + path};
    view->insertLineBeforeLast(stamp + QLatin1String("  ") + pickText(message));
}

// Workers hand their lines to the window thread themselves; a call that still arrives from
// another thread is queued there, in order, instead of touching the view from the wrong thread.
template <class Call>
bool forwardedToWindowThread(Call call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) return false;
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    return true;
}

} // namespace

TLogView::TLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("log"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    setFixedHeight(heightForLines(kShownLines));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setToolTip(QStringLiteral("dvojklikem zobrazíte kompletní log"));
    currentView() = this;
}

TLogView::~TLogView() = default;

int TLogView::heightForLines(int lines) const {
    const int margin = static_cast<int>(std::ceil(document()->documentMargin()));
    return lines * fontMetrics().lineSpacing() + 2 * margin + 2 * frameWidth();
}

void TLogView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The strip keeps its five lines in whatever font the style gives it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        setFixedHeight(heightForLines(kShownLines));
}

void TLogView::setLoggingEnabled(bool on) {
    m_loggingEnabled = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TLogView::loggingEnabled() const { return m_loggingEnabled; }

// An empty document still has one empty block; "no lines" is an empty text.
bool TLogView::hasNoLines() const { return document()->isEmpty(); }

QStringList TLogView::lines() const {
    if (hasNoLines()) return {};
    QStringList out;
    out.reserve(document()->blockCount());
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) out.append(b.text());
    return out;
}

void TLogView::addLine(const QString& line) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    beginBurst();
    if (!hasNoLines()) c.insertBlock();
    c.insertText(viewText(line));
}

void TLogView::extendLastLine(const QString& txt) {
    if (hasNoLines()) {
        addLine(txt);
        return;
    }
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    beginBurst();
    c.insertText(viewText(txt));
}

void TLogView::insertLineBeforeLast(const QString& line) {
    if (hasNoLines()) {
        addLine(line);
        return;
    }
    QTextCursor c(document()->lastBlock());
    beginBurst();
    c.insertText(viewText(line));
    c.insertBlock();
}

void TLogView::appendUnstamped(const QString& line) { addLine(line); }

void TLogView::swapVersionWord(bool toEnglish) {
    const QString from = toEnglish ? QStringLiteral("verze") : QStringLiteral("version");
    const QString to = toEnglish ? QStringLiteral("version") : QStringLiteral("verze");
    QTextCursor hit = document()->find(from, 0, QTextDocument::FindCaseSensitively);
    if (hit.isNull()) return;
    hit.insertText(to);
    scrollToEnd();
}

void TLogView::beginBurst() {
    if (m_burstOpen) return;
    m_burstOpen = true;
    QTextCursor(document()).beginEditBlock();
    QTimer::singleShot(0, this, &TLogView::endBurst);
}

void TLogView::endBurst() {
    if (!m_burstOpen) return;
    m_burstOpen = false;
    QTextCursor(document()).endEditBlock();
    scrollToEnd();
}

void TLogView::scrollToEnd() {
    QTextCursor c = textCursor();
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TLogView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    openLogInViewer();
}

TLogView* activeLogView() { return currentView(); }

void zapis_log(const QString& txt, bool newLine) {
    if (forwardedToWindowThread([txt, newLine] { zapis_log(txt, newLine); })) return;
    TLogView* view = activeLogView();
    if (view == nullptr || !view->loggingEnabled()) return;

    const QString stamp = logTimeStamp(QDateTime::currentDateTime());
    const bool startsOwnLine = newLine || view->hasNoLines();
    if (newLine) {
        view->addLine(stamp + QLatin1String("  ") + txt);
    } else {
        view->extendLastLine(txt);
    }

    const QString path = logFile().path;
    if (path.isEmpty()) return;

    QFileInfo info(path);
    bool ok = false;
    if (!info.exists()) {
        // A new file starts with everything logged so far, the start lines included.
        ok = appendToFile(path, view->lines().join(QLatin1String("\r\n")).toUtf8(), true);
    } else {
        QString piece;
        // No break in front of the very first entry of an empty file: the file never starts
        // with a blank line.
        if (startsOwnLine && info.size() > 0) piece = QStringLiteral("\r\n");
        if (newLine) piece += stamp + QLatin1String("  ");
        piece += txt;
        ok = appendToFile(path, piece.toUtf8(), false);
    }
    if (!ok) reportFileFailure(view, stamp, path);
}

void zapis_log_locale(const QString& txt, const QString& txten, bool newLine) {
    // The language is read on the window thread too, at the moment the entry is written.
    if (forwardedToWindowThread([txt, txten, newLine] { zapis_log_locale(txt, txten, newLine); })) return;
    zapis_log(englishActive() ? txten : txt, newLine);
}

void setLogFilePath(const QString& path) {
    logFile().path = path;
    logFile().failureReported = false;
}

QString logFilePath() { return logFile().path; }

QString logDateSeparator(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    auto isField = [](QChar c) { return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'); };
    qsizetype i = 0;
    while (i < format.size() && !isField(format[i])) ++i;
    const QChar field = i < format.size() ? format[i] : QChar();
    while (i < format.size() && format[i] == field) ++i;
    QString sep;
    for (; i < format.size() && !isField(format[i]); ++i) {
        const QChar c = format[i];
        // Bidi marks and the like are not part of what the user sees as the separator.
        if (c.category() == QChar::Other_Format || c == QLatin1Char('\'')) continue;
        sep += c;
    }
    sep = sep.trimmed();
    return sep.isEmpty() ? QStringLiteral("/") : sep;
}

QString logLongTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue; // the time zone
        out += c;
    }
    out.remove(QStringLiteral("()"));
    return out.simplified();
}

QString logTimeStamp(const QDateTime& when, const QLocale& locale) {
    const QString sep = logDateSeparator(locale);
    const QDate d = when.date();
    auto two = [](int n) { return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0')); };
    return two(d.year()) + sep + two(d.month()) + sep + two(d.day()) + QLatin1Char(' ') +
           locale.toString(when.time(), logLongTimeFormat(locale));
}

} // namespace quorvex::ui
