/*
 * A dialog that shows a text with a highlighted hit and asks what to do with it (change, keep,
 * change all, next file, stop), or shows a text read-only with the answer row hidden. ask() loads
 * either the whole text or, for a large read-only text, only the part around the hit. It then
 * places the highlight, runs the dialog modally and returns the chosen answer, plus the edited
 * text when the whole text was editable and changed. The request pointer is held only while the
 * dialog runs, so readOnlyToggled can reload the whole text mid-question. One instance is
 * registered program-wide, and askDialog() creates it when none exists.
 */
#include "engine/forms/TForm2.h"

#include "engine/SpecialKinds.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/widgets/Palette.h"
#include "ui/log/TextViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <new>

namespace quorvex::ui {

using engine::AskAnswer;
using engine::AskReply;
using engine::AskRequest;

namespace {

// A function-local static, so the pointer exists before the first dialog is built; being a
// QPointer, it turns null once that dialog is destroyed.
QPointer<TForm2>& programAskDialog() {
    static QPointer<TForm2> dialog;
    return dialog;
}

constexpr int kBaseFontPixels = 13;
const QColor kChangeText{176, 240, 176};
const QColor kKeepText{255, 176, 176};
const QColor kInfoText{160, 160, 160};

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// Buttons as wide as their captions: the style's minimum width would not let both rows fit.
QPushButton* smallButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
    // Every button goes in m_bottom, where the constructor and placeOptions later find the answer
    // buttons again by object name.
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    QString shown = caption;
    // The '&' only marks the keyboard mnemonic and is not drawn, so it is left out of the width
    // measurement.
    shown.remove(QLatin1Char('&'));
    // The width is the caption's width plus 18 pixels of padding, and never less than 24; for
    // example, a caption 30 pixels wide gives a 48-pixel button.
    button->setFixedWidth(qMax(24, button->fontMetrics().horizontalAdvance(shown) + 18));
    if (!hint.isEmpty()) button->setToolTip(hint);
    return button;
}

// The text area counts a paragraph break as one position, as the highlight does; the text
// handed back goes out with CR LF breaks again.
QString fromTextArea(const QPlainTextEdit* edit) {
    QString raw = edit->document()->toRawText();
    // toRawText keeps each paragraph break as U+2029, so each one becomes a CR LF pair here; "a",
    // break, "b" comes back as "a\r\nb".
    return raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form2"));
    setSizeGripEnabled(true);
    setMinimumSize(500, 160);
    resize(644, 270);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("RichEdit1"));
    m_text->setReadOnly(true);
    m_text->setUndoRedoEnabled(false);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette p = m_text->palette();
    p.setColor(QPalette::Base, kEditorBackground);
    p.setColor(QPalette::Text, kEditorText);
    m_text->setPalette(p);
    // The filter on the viewport catches Ctrl+wheel for zooming before the editor scrolls.
    m_text->viewport()->installEventFilter(this);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("Panel1"));

    m_image = new QLabel(m_bottom);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_image->setToolTip(QStringLiteral("pokud má soubor komprimované konce řádek a provedete změny, dojde ke sjednoceni na CRLF (#13#10)"));
    m_image->setCursor(Qt::PointingHandCursor);
    // The filter turns a left click on this icon into the line-end message.
    m_image->installEventFilter(this);
    m_image->hide();

    m_info = new QLabel(m_bottom);
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setTextFormat(Qt::PlainText);
    m_info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long line is cut, not the window widened
    QFont small = m_info->font();
    // A pixel-sized font loses one pixel, down to 8 at least; a point-sized font is scaled to 85%.
    if (small.pixelSize() > 0)
        small.setPixelSize(qMax(8, small.pixelSize() - 1));
    else
        small.setPointSizeF(small.pointSizeF() * 0.85);
    m_info->setFont(small);
    setTextColour(m_info, kInfoText);

    // Each answer button stores its answer and closes the dialog; the first two are coloured to
    // set them apart.
    auto* change = addAnswer("Button1", QStringLiteral("&ZMĚŇ"), AskAnswer::Change);
    setTextColour(change, kChangeText);
    auto* keep = addAnswer("Button2", QStringLiteral("&NEMĚŇ"), AskAnswer::Keep);
    setTextColour(keep, kKeepText);
    addAnswer("Button3", QStringLiteral("změň &vše"), AskAnswer::ChangeAll)
        ->setToolTip(QStringLiteral("zbytek změní bez ptaní ve všech souborech"));
    addAnswer("Button5", QStringLiteral("další soubor"), AskAnswer::NextFile)
        ->setToolTip(QStringLiteral("přeskočí na další soubor"));
    addAnswer("Button4", QStringLiteral("&stop"), AskAnswer::Stop)
        ->setToolTip(QStringLiteral("přeruší nahrazovaní ve všech souborech"));

    // The view options sit beside the answers when the window is wide enough, else under them.
    m_options = new QWidget(m_bottom);
    m_options->setObjectName(QStringLiteral("Panel2"));

    m_wrap = new QCheckBox(QStringLiteral("zalom"), m_options);
    m_wrap->setObjectName(QStringLiteral("zalamuj"));
    m_wrap->setToolTip(QStringLiteral("zda zalamovat řádky či nechat původní zalomení"));
    m_wrap->setChecked(true);
    connect(m_wrap, &QCheckBox::toggled, this, &TForm2::setWordWrap);

    m_readOnly = new QCheckBox(QStringLiteral("read only"), m_options);
    m_readOnly->setObjectName(QStringLiteral("readonly"));
    m_readOnly->setToolTip(QStringLiteral("zda lze zasahovat i jinak do textu"));
    m_readOnly->setChecked(true);
    connect(m_readOnly, &QCheckBox::toggled, this, &TForm2::readOnlyToggled);

    auto* zoomLabel = new QLabel(QStringLiteral("zoom"), m_options);
    zoomLabel->setObjectName(QStringLiteral("Label1"));
    auto* minus = smallButton(m_options, "BitBtn1", QStringLiteral("-"));
    auto* plus = smallButton(m_options, "BitBtn2", QStringLiteral("+"));
    auto* reset = smallButton(m_options, "BitBtn3", QStringLiteral("reset"), QStringLiteral("reset zoom"));
    connect(minus, &QPushButton::clicked, this, &TForm2::zoomMinus);
    connect(plus, &QPushButton::clicked, this, &TForm2::zoomPlus);
    connect(reset, &QPushButton::clicked, this, &TForm2::zoomReset);

    auto* optionsLayout = new QHBoxLayout(m_options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(4);
    optionsLayout->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_wrap, m_readOnly, zoomLabel, minus, plus, reset}) optionsLayout->addWidget(w);
    optionsLayout->insertSpacing(3, 6);

    auto* infoRow = new QHBoxLayout;
    infoRow->setSpacing(4);
    infoRow->addWidget(m_image);
    infoRow->addWidget(m_info, 1);

    m_answerRow = new QHBoxLayout;
    m_answerRow->setSpacing(4);
    // Button5 (next file) is placed before Button4 (stop), and an 8-pixel gap sets stop apart from
    // the other answers.
    for (const char* name : {"Button1", "Button2", "Button3", "Button5"})
        m_answerRow->addWidget(m_bottom->findChild<QPushButton*>(QLatin1String(name)));
    m_answerRow->addSpacing(8);
    m_answerRow->addWidget(m_bottom->findChild<QPushButton*>(QStringLiteral("Button4")));
    m_answerRow->addStretch(1);

    m_bottomLayout = new QVBoxLayout(m_bottom);
    m_bottomLayout->setContentsMargins(6, 2, 6, 6);
    m_bottomLayout->setSpacing(3);
    m_bottomLayout->addLayout(infoRow);
    m_bottomLayout->addLayout(m_answerRow);
    // The options start beside the answers; placeOptions moves them under the answers when the
    // width is too small.
    m_answerRow->addWidget(m_options);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_bottom);

    // Both setters also apply their state to the text area, so the initial wrap mode and font are
    // set here rather than left at the defaults.
    setWordWrap(true);
    setZoom(kNormalZoom);

    // Only the first dialog built becomes the program's dialog; later instances do not replace it
    // while it exists.
    if (programAskDialog().isNull()) programAskDialog() = this;
}

QPushButton* TForm2::addAnswer(const char* name, const QString& caption, AskAnswer answer) {
    auto* button = smallButton(m_bottom, name, caption);
    // accept() ends the exec() in ask(), which then reads m_answer; closing without a button
    // leaves it at None.
    connect(button, &QPushButton::clicked, this, [this, answer] {
        m_answer = answer;
        accept();
    });
    return button;
}

bool TForm2::loadText(const QString& text) {
    // A text too large to allocate leaves the area empty and reports failure, so ask() returns a
    // reply with displayed set to false.
    try {
        m_text->clear();
        m_text->setPlainText(text);
    } catch (const std::bad_alloc&) {
        m_text->clear();
        return false;
    }
    // Every character of the text, a CR LF pair as one, must have its own position in the text
    // area, or the highlight would fall on other characters than the run is about to change.
    const qsizetype expected = text.size() - text.count(QStringLiteral("\r\n"));
    // characterCount() includes the document's closing paragraph separator, hence the minus one.
    // For "a\r\nb": expected is 4 - 1 = 3, and the document holds a, break, b plus the closing
    // separator, 4 - 1 = 3.
    return m_text->document()->characterCount() - 1 == expected;
}

// The whole text, with the highlight the run computed for it.
bool TForm2::showWhole(const AskRequest& request) {
    if (!loadText(request.text.toString()))
        return false;
    m_shownFrom = 0;
    m_showsPart = false;
    m_highlightStart = request.highlightStart;
    m_highlightLength = request.highlightLength;
    return true;
}

// Laying out a text of many megabytes (above all one long line with wrapping) takes seconds for
// every question, so a large text is shown as the part around the hit; the highlight is counted
// again inside that part.
bool TForm2::showPart(const AskRequest& request) {
    const engine::AskText& text = request.text;
    const qsizetype size = text.size();
    // A negative length counts as zero, and the hit is clamped to lie within the text.
    const qsizetype hitStart = std::clamp<qsizetype>(request.textStart, 0, size);
    const qsizetype hitEnd = std::clamp<qsizetype>(hitStart + std::max<qsizetype>(request.textLength, 0), hitStart, size);
    qsizetype from = std::max<qsizetype>(0, hitStart - kContext);
    // The right edge is counted from the hit's end, but from at most kContext characters into the
    // hit. A very long hit therefore does not pull the whole text in.
    qsizetype to = std::min(size, std::min(hitEnd, hitStart + kContext) + kContext);
    // No half of a CR LF pair or of a surrogate pair at an edge (the edges are at least one
    // character away from the hit when they are not the text's ends).
    const auto splitsPair = [&](qsizetype at) {
        if (at <= 0 || at >= size)
            return false;
        const QChar before = text.at(at - 1), after = text.at(at);
        return (before == u'\r' && after == u'\n') || (before.isHighSurrogate() && after.isLowSurrogate());
    };
    if (splitsPair(from))
        ++from;
    if (splitsPair(to))
        --to;
    const QString part = text.mid(from, to - from);
    if (!loadText(part))
        return false;
    m_shownFrom = from;
    // When the part misses either end of the text, edits are not handed back, because the run
    // needs the whole text.
    m_showsPart = from > 0 || to < size;
    // Both highlight ends are measured inside the part, from the part's own start; the end is cut
    // off at the part's right edge.
    m_highlightStart = engine::richPosition(part, hitStart - from);
    m_highlightLength = engine::richPosition(part, std::min(hitEnd, to) - from) - m_highlightStart;
    return true;
}

AskReply TForm2::ask(const AskRequest& request) {
    AskReply reply;
    setAnswersVisible(true);
    m_asking = true;
    m_answer = AskAnswer::None;
    setCaption(request.caption);
    // Above kWholeTextUpTo, a read-only question shows only the part. An editable one loads
    // everything under the wait cursor, since edits must cover the whole text.
    const bool large = request.text.size() > kWholeTextUpTo;
    const bool part = large && m_readOnly->isChecked();
    if (large && !part)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool shown = part ? showPart(request) : showWhole(request);
    if (large && !part)
        QApplication::restoreOverrideCursor();
    if (!shown) {
        m_asking = false;
        reply.displayed = false;
        return reply;
    }
    m_info->setText(request.info);
    m_image->setVisible(request.lineEndNote);
    m_text->setReadOnly(m_readOnly->isChecked());
    selectHighlight();

    // Set only for the duration of exec(), so readOnlyToggled reloads the whole text only while a
    // question is open.
    m_request = &request;
    exec();
    m_request = nullptr;

    m_asking = false;
    reply.answer = m_answer;
    // Edited text is returned only when editing was allowed, the whole text was shown and the
    // document records a change.
    if (!m_readOnly->isChecked() && !m_showsPart && m_text->document()->isModified())
        reply.editedText = fromTextArea(m_text);
    return reply;
}

void TForm2::showText(const QString& caption, const QString& text) {
    setAnswersVisible(false);
    m_asking = false;
    setCaption(caption);
    m_text->setReadOnly(true);
    // The result is not checked: a text that fails to load is shown empty.
    loadText(text);
    m_shownFrom = 0;
    m_showsPart = false;
    m_highlightStart = m_highlightLength = 0;
    selectHighlight();
    exec();
    // The answers are shown again so that the next ask() finds the row as it expects, even though
    // ask() also sets it.
    setAnswersVisible(true);
}

void TForm2::setAnswersVisible(bool on) { m_bottom->setVisible(on); }

void TForm2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeOptions();
}

void TForm2::placeOptions() {
    const QMargins margins = m_bottomLayout->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    // The width of the answer row is 8 for the gap before stop, plus the row's spacing between six
    // items, plus the widths of the five buttons. With spacing 4, that is 28 pixels plus the
    // buttons.
    int answers = 8 + m_answerRow->spacing() * 5;
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5"})
        answers += m_bottom->findChild<QPushButton*>(QLatin1String(name))->width();
    const bool beside = answers + m_options->sizeHint().width() <= room;
    // Nothing moves when the options already sit where the width calls for.
    if (beside == (m_options->parentWidget() && m_answerRow->indexOf(m_options) >= 0)) return;
    if (beside) {
        m_bottomLayout->removeWidget(m_options);
        m_answerRow->addWidget(m_options);
    } else {
        m_answerRow->removeWidget(m_options);
        m_bottomLayout->addWidget(m_options);
    }
}

void TForm2::setCaption(const QString& caption) {
    // The caption is kept so that setZoom can rebuild the title with the new zoom.
    m_caption = caption;
    setWindowTitle(TForm4::captionWithZoom(m_caption, m_zoom));
}

void TForm2::selectHighlight() {
    // The last valid cursor position excludes the closing paragraph separator; both ends of the
    // highlight are clamped to it, and the end never comes before the start.
    const qsizetype last = m_text->document()->characterCount() - 1;
    const int start = int(std::clamp<qsizetype>(m_highlightStart, 0, last));
    const int end = int(std::clamp<qsizetype>(m_highlightStart + m_highlightLength, start, last));
    QTextCursor cursor(m_text->document());
    // The start first, in the middle of the view with its context around it; a hit longer than
    // the view still shows where it begins.
    cursor.setPosition(start);
    m_text->setTextCursor(cursor);
    m_text->centerCursor();
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_text->setTextCursor(cursor);
    m_text->ensureCursorVisible();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_text->setFocus();
    // The view has its final size only once the window is laid out.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) selectHighlight();
    });
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape would close the dialog, and a question closed without an answer stops the run:
    // one stray key must not do that. The plain view closes with it as usual.
    if (event->key() == Qt::Key_Escape && m_asking) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::setZoom(int percent) {
    // The zoom stays at least 1%. At 150%, the font is qRound(13 × 1.5) = qRound(19.5) = 20
    // pixels.
    m_zoom = qMax(1, percent);
    m_text->setFont(monospaceFont(qMax(1, qRound(kBaseFontPixels * m_zoom / 100.0))));
    setWindowTitle(TForm4::captionWithZoom(m_caption, m_zoom));
}

bool TForm2::wordWrap() const { return m_wrap->isChecked(); }

void TForm2::setWordWrap(bool on) {
    if (m_wrap->isChecked() != on) m_wrap->setChecked(on); // comes back here through toggled
    // Wrapping at the widget width makes a horizontal scroll bar unnecessary, so it is hidden;
    // without wrapping it stays visible.
    m_text->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    m_text->ensureCursorVisible();
}

void TForm2::readOnlyToggled(bool readOnly) {
    if (!readOnly && m_showsPart && m_request) {
        // Edits are made to the whole text, which is what the run takes back.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool whole = showWhole(*m_request);
        if (!whole)
            showPart(*m_request); // too large for the text area: the part again, read only
        QApplication::restoreOverrideCursor();
        selectHighlight();
        if (!whole) {
            // The blocker keeps this re-check from calling readOnlyToggled again, which would try
            // the whole text a second time.
            const QSignalBlocker blocker(m_readOnly);
            m_readOnly->setChecked(true);
            return;
        }
    }
    // Outside a question (showText), the text stays read-only whatever the box says.
    m_text->setReadOnly(readOnly || !m_asking);
    if (!readOnly)
        showMsgLocale(QStringLiteral("POZOR! Při změně textu dbejte aby se neposunul nahrazovaný text, jinak se změní něco jiného."),
                      QStringLiteral("ATTENTION! When changing the text, make sure that the replacement text does not move, "
                                     "otherwise something else will change."));
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A usual wheel notch reports 120, so each notch changes the zoom by 1% (integer
            // division, 120 / 100 = 1).
            setZoom(m_zoom + wheel->angleDelta().y() / 100);
            event->accept();
            return true;
        }
    }
    if (watched == m_image && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        showMsgLocale(QStringLiteral("Soubor má zjednodušené konce řádek.\nPokud provedete změny, dojde k obnovení na #13+#10\n"
                                     "Pro navrácení původních použijte funkci komprimace konců řádek."),
                      QStringLiteral("The file has simplified line breaks.\nIf you make changes, it will reset to #13#10\n"
                                     "To restore the originals, use the line break function."));
        // Returning true consumes the release, so the click goes no further than the message.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TForm2* askDialog() {
    // The new dialog has no parent; its constructor stores it in programAskDialog when that
    // pointer is null. After the dialog is destroyed, the next call builds another one.
    if (programAskDialog().isNull()) new TForm2; // registers itself
    return programAskDialog();
}

} // namespace quorvex::ui
