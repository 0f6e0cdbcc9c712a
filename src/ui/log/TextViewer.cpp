/*
 * Builds the program's text viewer dialog (TForm4) and its non-modal find window (TFindDialog).
 * The viewer shows plain text read-only on a dark background, with one menu reachable from a
 * button at the head of the scroll bar column and from a right-click; the menu's actions are also
 * added to the window, so their shortcuts work without the menu. The find window emits findNext,
 * which drives TForm4::findNext: it searches from the end of the current selection and offers to
 * restart from the top. One viewer is kept program-wide in a guarded pointer that textViewer()
 * fills on demand, and openLogInViewer() loads the log strip's lines into it and shows it modally.
 * Zoom is a percentage that applyZoom turns into the font's pixel size and the tab stop distance.
 */
#include "ui/log/TextViewer.h"

#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/dialogs/MyDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quorvex::ui {

namespace {

// Guarded pointer: it becomes null when the registered viewer is destroyed, so textViewer() then
// builds a new one.
QPointer<TForm4>& programViewer() {
    static QPointer<TForm4> viewer;
    return viewer;
}

// Reads the language at the moment of the call; retranslate runs on every show, so a language
// switch between two finds is picked up.
QString tr2(const QString& cs, const QString& en) { return englishActive() ? en : cs; }

// Pixel size at 100% zoom; for example 150% gives qRound(19.5) = 20 px.
constexpr int kBaseFontPixels = 13;

// Three 2x2 squares at x 0, 3 and 6 on rows 1 and 2, filling a 9x3 pixmap that matches the
// button's icon size.
QIcon threeDots(const QColor& colour) {
    QPixmap pm(9, 3);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int x : {0, 3, 6}) p.fillRect(x, 1, 2, 2, colour);
    return QIcon(pm);
}

} // namespace

// ---- find window ----------------------------------------------------------------------------

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDialog1"));
    setModal(false);
    setSizeGripEnabled(false);

    m_whatLabel = new QLabel(this);
    m_what = new QLineEdit(this);
    m_what->setObjectName(QStringLiteral("findWhat"));
    m_whatLabel->setBuddy(m_what);
    m_matchCase = new QCheckBox(this);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_matchCase->setChecked(true);
    m_wholeWord = new QCheckBox(this);
    m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_findNext = new QPushButton(this);
    m_findNext->setObjectName(QStringLiteral("findNext"));
    m_findNext->setDefault(true);
    m_findNext->setEnabled(false);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_whatLabel, 0, 0);
    grid->addWidget(m_what, 0, 1);
    grid->addWidget(m_findNext, 0, 2);
    grid->addWidget(m_wholeWord, 1, 0, 1, 2);
    grid->addWidget(m_cancel, 1, 2);
    grid->addWidget(m_matchCase, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // As in the system's own find window, there is nothing to find while the field is empty.
    connect(m_what, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_findNext->setEnabled(!t.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, &TFindDialog::findNext);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);

    // Captions are set before resizing, so the height comes from the current language's texts.
    retranslate();
    resize(420, sizeHint().height());
}

QString TFindDialog::findText() const { return m_what->text(); }
void TFindDialog::setFindText(const QString& text) { m_what->setText(text); }
bool TFindDialog::matchCase() const { return m_matchCase->isChecked(); }
void TFindDialog::setMatchCase(bool on) { m_matchCase->setChecked(on); }
bool TFindDialog::wholeWord() const { return m_wholeWord->isChecked(); }
void TFindDialog::setWholeWord(bool on) { m_wholeWord->setChecked(on); }

void TFindDialog::retranslate() {
    setWindowTitle(tr2(QStringLiteral("Najít"), QStringLiteral("Find")));
    m_whatLabel->setText(tr2(QStringLiteral("&Najít:"), QStringLiteral("Fi&nd what:")));
    m_matchCase->setText(tr2(QStringLiteral("&Rozlišovat malá a velká písmena"), QStringLiteral("Match &case")));
    m_wholeWord->setText(tr2(QStringLiteral("Pouze &celá slova"), QStringLiteral("Match &whole word only")));
    m_findNext->setText(tr2(QStringLiteral("Najít &další"), QStringLiteral("&Find Next")));
    m_cancel->setText(tr2(QStringLiteral("Storno"), QStringLiteral("Cancel")));
}

void TFindDialog::showEvent(QShowEvent* event) {
    // Captions follow the language active at each show; selecting the field's text lets a new
    // search replace the previous one by typing.
    retranslate();
    QDialog::showEvent(event);
    m_what->setFocus();
    m_what->selectAll();
}

// ---- viewer ---------------------------------------------------------------------------------

const QString TForm4::kOpeningInEditorCaption = QStringLiteral("Otevírám v notepadu...");

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form4"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    setMinimumSize(100, 90);
    resize(886, 574);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("f4richedit"));
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = m_text->palette();
    const QColor back(66, 66, 66);
    const QColor fore(235, 235, 235);
    // Only the Active and Inactive groups are set; the Disabled group keeps the style's colours.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, back);
        pal.setColor(group, QPalette::Text, fore);
        // A find is shown while the find window has the focus: keep the selection as bright.
        pal.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    m_text->setPalette(pal);
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    // Wheel events over the text go through eventFilter first, which owns Ctrl+wheel zooming.
    m_text->viewport()->installEventFilter(this);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("form4statusbar"));
    m_status->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(m_status);
    m_statusPanel->setTextFormat(Qt::PlainText);
    m_status->addWidget(m_statusPanel, 1);
    // Hidden until a caller turns it on with setStatusBarVisible; showLog keeps it hidden.
    m_status->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_status);

    // A child of the viewer, so it is destroyed with it; its findNext signal is what runs the
    // search here.
    m_find = new TFindDialog(this);
    connect(m_find, &TFindDialog::findNext, this, &TForm4::findNext);

    buildMenu();

    // The button heads the scroll bar column, in the corner, where it hides no text.
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("Button3"));
    m_menuButton->setText(QStringLiteral("..."));
    m_menuButton->setFocusPolicy(Qt::NoFocus);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonIconOnly); // the column is too narrow for the text
    m_menuButton->setIcon(threeDots(m_menuButton->palette().color(QPalette::ButtonText)));
    m_menuButton->setIconSize(QSize(9, 3));
    // As wide as the scroll bar's hint, so the button fits the column above the bar; 18 px tall.
    m_menuButton->setFixedSize(m_text->verticalScrollBar()->sizeHint().width(), 18);
    m_text->addScrollBarWidget(m_menuButton, Qt::AlignTop);
    connect(m_menuButton, &QToolButton::clicked, this,
            [this] { showMenuAt(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height()))); });
    connect(m_text, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showMenuAt(m_text->mapToGlobal(pos)); });

    // Must come after buildMenu: applyZoom updates m_zoomReset, which buildMenu creates.
    applyZoom();

    // Only registers while no viewer is alive; a viewer built later while one exists stays a
    // private instance.
    if (programViewer().isNull()) programViewer() = this;
}

TForm4::~TForm4() = default;

void TForm4::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));

    // Each action is owned by the menu and listed both in the menu and on the window.
    auto make = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, m_menu);
        a->setObjectName(QLatin1String(name));
        m_menu->addAction(a);
        addAction(a); // shortcuts work anywhere in the window, not only with the menu open
        return a;
    };
    m_openInEditor = make("open_in_ntpd", QStringLiteral("Otevřít v Poznámkovém bloku"));
    m_menu->addSeparator();
    m_findAction = make("Najt1", QStringLiteral("Najít"));
    m_findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_clearLog = make("clearlog", QStringLiteral("Vymazat"));
    m_menu->addSeparator();
    m_wrap = make("zalamovat_radky", QStringLiteral("Zalamovat řádky"));
    m_wrap->setCheckable(true);
    m_wrap->setChecked(true);
    m_menu->addSeparator();
    m_zoomPlus = make("zoom_plus", QStringLiteral("Zoom +"));
    m_zoomMinus = make("zoom_minus", QStringLiteral("Zoom -"));
    m_zoomReset = make("zoom_reset", QStringLiteral("Zoom reset"));
    // Enabled only while the zoom differs from kNormalZoom (see updateZoomResetEnabled).
    m_zoomReset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    connect(m_openInEditor, &QAction::triggered, this, &TForm4::openInEditor);
    connect(m_findAction, &QAction::triggered, this, &TForm4::openFind);
    connect(m_clearLog, &QAction::triggered, this, &TForm4::clearLog);
    connect(m_wrap, &QAction::toggled, this, &TForm4::setWordWrap);
    connect(m_zoomPlus, &QAction::triggered, this, &TForm4::zoomPlus);
    connect(m_zoomMinus, &QAction::triggered, this, &TForm4::zoomMinus);
    connect(m_zoomReset, &QAction::triggered, this, &TForm4::zoomReset);
    // Refreshes the reset entry each time the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &TForm4::updateZoomResetEnabled);
    // The action was checked before its toggled signal was connected, so this call is what applies
    // the wrap mode and scroll bar policy.
    setWordWrap(true);
}

void TForm4::showMenuAt(const QPoint& globalPos) { m_menu->popup(globalPos); }

void TForm4::setText(const QString& text) { m_text->setPlainText(text); }
QString TForm4::text() const { return m_text->toPlainText(); }

void TForm4::setStatusText(const QString& text) { m_statusPanel->setText(text); }
QString TForm4::statusText() const { return m_statusPanel->text(); }
void TForm4::setStatusBarVisible(bool on) { m_status->setVisible(on); }
bool TForm4::statusBarVisible() const { return !m_status->isHidden(); }

void TForm4::setOpenInEditorVisible(bool on) { m_openInEditor->setVisible(on); }
void TForm4::setClearLogVisible(bool on) { m_clearLog->setVisible(on); }

// Stored in points as a dynamic property of the text area, so applyZoom can rescale it on every
// zoom change; a value of zero or less leaves the tab distance as it is.
void TForm4::setTabStopPoints(double points) {
    m_text->setProperty("tabStopPoints", points);
    applyZoom();
}

void TForm4::moveCaretToStart() {
    m_text->moveCursor(QTextCursor::Start);
    m_text->ensureCursorVisible();
}

int TForm4::zoom() const { return m_zoom; }

void TForm4::setZoom(int percent) {
    // Every zoom change passes through this clamp, including the wheel and Zoom -.
    m_zoom = qBound(kMinZoom, percent, kMaxZoom);
    applyZoom();
}

void TForm4::zoomPlus() {
    // Zoom + stops stepping once the zoom reaches 500; setZoom still clamps the result.
    if (m_zoom < 500) setZoom(m_zoom + 10);
}

// No check here: setZoom's clamp keeps the value at or above kMinZoom.
void TForm4::zoomMinus() { setZoom(m_zoom - 10); }

void TForm4::zoomReset() { setZoom(kNormalZoom); }

void TForm4::applyZoom() {
    QFont f(QStringLiteral("Consolas"));
    f.setStyleHint(QFont::Monospace);
    // Never below 1 px; for example 13 px at 5% is qRound(0.65) = 1.
    f.setPixelSize(qMax(1, qRound(kBaseFontPixels * m_zoom / 100.0)));
    m_text->setFont(f);
    const double points = m_text->property("tabStopPoints").toDouble();
    // Points to pixels at the screen's logical DPI, then scaled by zoom: 36 points at 96 DPI and
    // 150% give 36 * 96 / 72 * 1.5 = 72 px.
    if (points > 0) m_text->setTabStopDistance(points * m_text->logicalDpiX() / 72.0 * m_zoom / 100.0);
    updateZoomResetEnabled();
}

// Kept current on every change as well, so that Ctrl+R works right after a wheel zoom.
void TForm4::updateZoomResetEnabled() { m_zoomReset->setEnabled(m_zoom != kNormalZoom); }

bool TForm4::wordWrap() const { return m_wrap->isChecked(); }

void TForm4::setWordWrap(bool on) {
    // setChecked emits toggled only on an actual change, and the call that comes back carries the
    // same value, so the guard stops the recursion after one round.
    if (m_wrap->isChecked() != on) m_wrap->setChecked(on); // comes back here through toggled
    m_text->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

QString TForm4::captionWithZoom(const QString& caption, int zoom) {
    // Only our own suffix goes: a file's path may have brackets of its own ("Kopie (2)").
    static const QRegularExpression suffix(QStringLiteral(" \\(-?\\d+% zoom\\)$"));
    QString out = caption;
    out.remove(suffix);
    // For example "log (120% zoom)" at zoom 100 becomes "log", and at 110 becomes "log (110%
    // zoom)".
    if (zoom != kNormalZoom) out += QStringLiteral(" (%1% zoom)").arg(zoom);
    return out;
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const Qt::KeyboardModifiers mods = wheel->modifiers();
        bool consumed = false;
        if (mods == Qt::ControlModifier) {
            // One notch (120) is one percent; the step never goes through the menu's cap.
            setZoom(m_zoom + wheel->angleDelta().y() / 100);
            consumed = true;
        } else if (mods & Qt::ControlModifier) {
            // Ctrl with other keys: the text area would zoom on its own; the zoom has one owner.
            consumed = true;
        }
        // Runs for every wheel event over the text, plain scrolling included, so a zoom changed
        // through the menu also reaches the title here.
        setWindowTitle(captionWithZoom(windowTitle(), m_zoom));
        if (consumed) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::hideEvent(QHideEvent* event) {
    // The find window is a separate top-level window and would otherwise stay open after the
    // viewer closes.
    m_find->close();
    QDialog::hideEvent(event);
}

int TForm4::showModal() { return exec(); }

// Callers read this after showModal returns: openInEditor leaves the fixed caption as the title
// before closing, and that is the only signal given.
bool TForm4::openInEditorRequested() const { return windowTitle() == kOpeningInEditorCaption; }

void TForm4::openInEditor() {
    setWindowTitle(kOpeningInEditorCaption);
    close();
}

void TForm4::clearLog() {
    // Clears both the copy shown here and the log strip itself.
    m_text->clear();
    if (TLogView* log = activeLogView()) log->clear();
}

void TForm4::openFind() {
    if (!m_find->isVisible()) {
        // Over the lower right of the text: the top lines, where a search starts, stay visible.
        const QPoint bottomRight = mapToGlobal(QPoint(width(), height()));
        // Placed only when not already open, so a position the user chose is kept; qMax keeps both
        // coordinates non-negative.
        m_find->move(qMax(0, bottomRight.x() - m_find->width() - 40), qMax(0, bottomRight.y() - m_find->height() - 60));
    }
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

void TForm4::findNext() {
    const QString what = m_find->findText();
    QTextDocument::FindFlags flags;
    if (m_find->matchCase()) flags |= QTextDocument::FindCaseSensitively;
    if (m_find->wholeWord()) flags |= QTextDocument::FindWholeWords;

    for (;;) {
        const QTextCursor sel = m_text->textCursor();
        // Searches from the end of the selection, so a repeat find moves past the previous hit;
        // with no selection it starts at the top.
        const int start = sel.hasSelection() ? sel.selectionEnd() : 0;
        // An empty search text yields a null cursor and goes straight to the not-found question.
        const QTextCursor hit = what.isEmpty() ? QTextCursor() : m_text->document()->find(what, start, flags);
        if (!hit.isNull()) {
            m_text->setTextCursor(hit);
            m_text->ensureCursorVisible();
            // The text area takes the focus within its window; the find window stays in front so
            // that Enter finds the next one.
            m_text->setFocus();
            return;
        }
        const bool en = englishActive();
        const int answer =
            MyDialog(en ? QStringLiteral("Not found") : QStringLiteral("Nenalezeno"),
                     en ? QStringLiteral("Restart search from the beginning of the file?")
                        : QStringLiteral("Chcete pokračovat od začátku souboru?"),
                     140,
                     en ? QStringList{QStringLiteral("Yes"), QStringLiteral("No")}
                        : QStringList{QStringLiteral("Pokračovat"), QStringLiteral("Přerušit")},
                     DlgType::Confirmation, mbYes | mbNo, m_find->isVisible() ? static_cast<QWidget*>(m_find) : this);
        // Any answer other than 1 closes the find window and ends the search.
        if (answer != 1) {
            m_find->close();
            return;
        }
        QTextCursor restart(m_text->document());
        // The restart cursor has no selection, so the next pass starts at 0 whatever its position;
        // in an empty document characterCount is 1 and the position is 0.
        restart.setPosition(qMin(1, m_text->document()->characterCount() - 1));
        m_text->setTextCursor(restart);
    }
}

void TForm4::showLog() {
    setWindowTitle(QStringLiteral("log"));
    const TLogView* log = activeLogView();
    // Without a live log view the viewer opens empty.
    setText(log != nullptr ? log->lines().join(QLatin1Char('\n')) : QString());
    // The newest entries are what one opens the log for.
    m_text->moveCursor(QTextCursor::End);
    m_text->ensureCursorVisible();
    setStatusText(QString());
    setStatusBarVisible(false);
    setOpenInEditorVisible(false);
    setClearLogVisible(true);
    showModal();
    // Runs once the modal dialog has closed, so other uses of the viewer get the editor entry
    // back.
    setOpenInEditorVisible(true);
}

TForm4* textViewer() {
    if (programViewer().isNull()) {
        // Parented to the log strip's top-level window, which then owns the viewer; with no log
        // view it has no parent.
        QWidget* owner = activeLogView() != nullptr ? activeLogView()->window() : nullptr;
        // The pointer is null here, so the constructor registers the new viewer into it.
        new TForm4(owner); // registers itself
    }
    return programViewer();
}

// Called when the log strip is double-clicked.
void openLogInViewer() { textViewer()->showLog(); }

} // namespace quorvex::ui
