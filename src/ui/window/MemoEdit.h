#pragma once

#include "core/LocalText.h"
#include "core/StyledText.h"

#include <QTextCharFormat>
#include <QTextDocumentFragment>
#include <QTextEdit>

class QAction;
class QKeyEvent;

namespace quorvex::ui {

// One of the two rich-text editors of the text tab (find `memo1`, replace `memo2`): yellow text
// on dark grey, a placeholder shown as real text until the user comes in, plain-text paste and
// typing that drops the style of a coloured marker, zoom in percent.
class TMemoEdit : public QTextEdit {
    Q_OBJECT
public:
    // When the placeholder goes away by itself: the find editor on a click into it, the replace
    // editor as soon as it is entered.
    enum class ClearPlaceholderOn { Click, Enter };

    static constexpr int kBaseFontPixels = 13;

    TMemoEdit(const LocalText& placeholder, ClearPlaceholderOn clearOn, QWidget* parent = nullptr);

    // The yellow, unstyled format of ordinary text.
    static QTextCharFormat normalFormat();

    void showPlaceholder();
    // The first line is the placeholder in either language.
    bool showsPlaceholder() const;
    // Empties the editor when it shows its placeholder; true when it did.
    bool clearPlaceholder();

    // Content with colours and styles, and back.
    QTextDocumentFragment richContent() const;
    void setRichContent(const QTextDocumentFragment& content);

    // The content as rich text values (line breaks '\n'; the normal colour is stored as such),
    // for the find text's definition and the saved forms, and back.
    StyledText styledText() const;
    void setStyledText(const StyledText& text);

    // Position of the first character whose colour is not the normal text colour (a marker),
    // or -1.
    int firstMarkerPosition() const;

    int zoom() const { return m_zoom; }
    void setZoom(int percent);

Q_SIGNALS:
    // Ctrl + mouse wheel: the wheel delta / 100 in percent (one notch is 1).
    void zoomWheel(int percentDelta);

protected:
    // The program's own shortcuts bound to the editor win over the editing keys the desktop's
    // key bindings give the same keys (Ctrl+K and Ctrl+D delete text on some desktops).
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // Files dragged from the desktop are meant for the file list: the editors let them through
    // to the window instead of taking their names as text.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The enabled action of this editor whose shortcut the key is.
    QAction* actionFor(const QKeyEvent* key) const;

    LocalText m_placeholder;
    ClearPlaceholderOn m_clearOn;
    int m_zoom = 100;
};

} // namespace quorvex::ui
