/*
 * A text editor keeps typed, pasted and placeholder text in one plain yellow format, so only
 * deliberately set runs carry their own colour or weight, and `firstMarkerPosition` finds the
 * first such run. It converts its content to and from `StyledText` runs, or whole rich-text
 * fragments, for other code to store and restore. Placeholder text is real document text, emptied
 * on a click or on focus depending on `m_clearOn`. Key handling lets actions bound to the editor
 * win over editing keys. Ctrl+wheel only emits `zoomWheel`, while `setZoom` rescales the font from
 * `kBaseFontPixels`.
 */
#include "ui/window/MemoEdit.h"

#include "ui/widgets/Palette.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

namespace quorvex::ui {

// The disabled Base colour is set too, so a disabled editor keeps its dark background. The custom
// menu policy makes a right click emit `customContextMenuRequested` instead of showing Qt's own
// menu, and Tab inserts a tab character.
TMemoEdit::TMemoEdit(const LocalText& placeholder, ClearPlaceholderOn clearOn, QWidget* parent)
    : QTextEdit(parent), m_placeholder(placeholder), m_clearOn(clearOn) {
    QPalette p = palette();
    p.setColor(QPalette::Base, kEditorBackground);
    p.setColor(QPalette::Text, kEditorText);
    p.setColor(QPalette::Disabled, QPalette::Base, kEditorBackground);
    setPalette(p);
    setFont(monospaceFont(kBaseFontPixels));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setTabChangesFocus(false);
    setCurrentCharFormat(normalFormat());
}

// Weight, italic, underline and strike-out are reset explicitly, so applying this format drops
// every style taken from neighbouring text, not just its colour.
QTextCharFormat TMemoEdit::normalFormat() {
    QTextCharFormat format;
    format.setForeground(kEditorText);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
    return format;
}

void TMemoEdit::showPlaceholder() {
    setPlainText(m_placeholder.cs);
    setCurrentCharFormat(normalFormat());
}

bool TMemoEdit::showsPlaceholder() const {
    // Only the first block is compared, so further lines after the placeholder still count as the
    // placeholder.
    const QString first = document()->firstBlock().text();
    return first == m_placeholder.cs || first == m_placeholder.en;
}

bool TMemoEdit::clearPlaceholder() {
    if (!showsPlaceholder()) return false;
    clear();
    setCurrentCharFormat(normalFormat());
    return true;
}

QTextDocumentFragment TMemoEdit::richContent() const {
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    return cursor.selection();
}

void TMemoEdit::setRichContent(const QTextDocumentFragment& content) {
    // The typing format is reset after `clear()` so text typed into the empty editor does not keep
    // an old marker style.
    clear();
    setCurrentCharFormat(normalFormat());
    QTextCursor cursor(document());
    cursor.insertFragment(content);
}

// Example: blocks "ab" (red) and "c" (no colour of its own) give the runs "ab" red, "\n" red, "c"
// with no colour. A foreground set to the normal yellow is still recorded as a colour. Only
// weights of at least `QFont::Bold` count as bold.
StyledText TMemoEdit::styledText() const {
    StyledText out;
    bool firstBlock = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!firstBlock) {
            // The paragraph mark carries the style of the text before it.
            const StyleRun last = out.runs.isEmpty() ? StyleRun{} : out.runs.last();
            out.append(u"\n", last.colour, last.bold);
        }
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            std::optional<Rgb> colour;
            if (format.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = format.foreground().color();
                colour = Rgb{static_cast<quint8>(c.red()), static_cast<quint8>(c.green()), static_cast<quint8>(c.blue())};
            }
            QString text = fragment.text();
            text.replace(QChar::LineSeparator, u'\n'); // a soft line break is a line break too
            out.append(text, colour, format.fontWeight() >= QFont::Bold);
        }
    }
    return out;
}

// Each run takes the next `run.length` characters of `text.text`; past the end `mid` yields an
// empty string.
void TMemoEdit::setStyledText(const StyledText& text) {
    clear();
    QTextCursor cursor(document());
    qsizetype at = 0;
    // One edit block: the editor lays the text out once, not once per run (a stored text with a
    // colour per character has hundreds of thousands of runs).
    cursor.beginEditBlock();
    for (const StyleRun& run : text.runs) {
        QTextCharFormat format = normalFormat();
        if (run.colour)
            format.setForeground(QColor(run.colour->r, run.colour->g, run.colour->b));
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        cursor.insertText(text.text.mid(at, run.length), format);
        at += run.length;
    }
    cursor.endEditBlock();
    setCurrentCharFormat(normalFormat());
}

// A fragment coloured explicitly in the normal text colour is not a marker. The returned value is
// a document position, where each block break counts as one character.
int TMemoEdit::firstMarkerPosition() const {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0) continue;
            const QTextCharFormat format = fragment.charFormat();
            // Text without a colour of its own is drawn in the editor's normal colour.
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().color().rgb() != kEditorText.rgb())
                return fragment.position();
        }
    }
    return -1;
}

void TMemoEdit::setZoom(int percent) {
    m_zoom = percent;
    QFont f = font();
    // Example: 150 percent gives 13 × 1.5 = 19.5, rounded to 20 pixels; 0 percent gives 0, raised
    // to the 1-pixel minimum.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(kBaseFontPixels * percent / 100.0))));
    setFont(f);
}

// The first action in `actions()` order whose shortcut matches the key exactly wins. Only a
// visible disabled action is skipped, so a hidden action matches whatever its enabled state.
QAction* TMemoEdit::actionFor(const QKeyEvent* key) const {
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : actions()) {
        // A hidden action counts as disabled; only one that is shown can tell it is.
        if (action->isVisible() && !action->isEnabled()) continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) return action;
    }
    return nullptr;
}

bool TMemoEdit::event(QEvent* event) {
    // Left unaccepted, the key goes to the shortcut instead of the editor.
    if (event->type() == QEvent::ShortcutOverride && actionFor(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QTextEdit::event(event);
}

void TMemoEdit::mousePressEvent(QMouseEvent* event) {
    // The placeholder is cleared before the base handler, so the click places the cursor in the
    // already emptied document.
    if (m_clearOn == ClearPlaceholderOn::Click) clearPlaceholder();
    QTextEdit::mousePressEvent(event);
}

void TMemoEdit::focusInEvent(QFocusEvent* event) {
    if (m_clearOn == ClearPlaceholderOn::Enter) clearPlaceholder();
    QTextEdit::focusInEvent(event);
}

void TMemoEdit::keyPressEvent(QKeyEvent* event) {
    // An action the menu hides for this editor takes no shortcut; its key must still not edit.
    if (QAction* action = actionFor(event)) {
        // Triggering the action here also covers an action whose shortcut never fired, so its key
        // does not reach the editor.
        action->trigger();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Shift+Insert and Ctrl+V both land here; the paste itself goes through insertFromMimeData.
        paste();
        return;
    }
    if (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        redo();
        return;
    }
    // A typed character takes the plain style, so text typed after a coloured marker is normal.
    const QString typed = event->text();
    // Enter and Backspace produce non-printable text and keep the current format. A typed
    // character that replaces a selection also keeps it.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !textCursor().hasSelection())
        setCurrentCharFormat(normalFormat());
    QTextEdit::keyPressEvent(event);
}

void TMemoEdit::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() == Qt::ControlModifier) {
        // Example: a notch of 120 gives 1, -120 gives -1. A high-resolution delta of 60 gives 0:
        // nothing is emitted, but the event is still accepted, so the view does not scroll.
        const int delta = event->angleDelta().y() / 100; // integer division toward zero
        if (delta != 0) Q_EMIT zoomWheel(delta);
        event->accept();
        return;
    }
    QTextEdit::wheelEvent(event);
}

namespace {

// True as soon as any one URL is a local file; other URLs alone do not count.
bool carriesLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

} // namespace

void TMemoEdit::dragEnterEvent(QDragEnterEvent* event) {
    // A null source means the drag started outside this application. The same check in the move
    // and drop handlers keeps all three steps consistent.
    if (event->source() == nullptr && carriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void TMemoEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == nullptr && carriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void TMemoEdit::dropEvent(QDropEvent* event) {
    if (event->source() == nullptr && carriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QTextEdit::dropEvent(event);
}

void TMemoEdit::insertFromMimeData(const QMimeData* source) {
    // Only the plain text of the data is used, so rich formatting is dropped. Data without text
    // inserts nothing, and the inserted text takes the normal format.
    if (source == nullptr || !source->hasText()) return;
    textCursor().insertText(source->text(), normalFormat());
}

} // namespace quorvex::ui
