#include "ui/specialdefs/SpecialDefinitions.h"

#include "engine/MarkerColours.h"
#include "ui/specialdefs/TForm3.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"
#include "ui/window/ReplaceCommand.h"

#include <QPushButton>
#include <QTextCursor>

namespace quorvex::ui {

namespace {

// The definition of the find editor; a marker in a colour of no kind is no definition.
engine::SpecialDefinition definitionOf(const TMemoEdit* memo) {
    if (memo->firstMarkerPosition() < 0) return {};
    const engine::SpecialDefinition found = engine::readSpecialDefinition(memo->styledText());
    return found.kind >= 1 && found.kind <= TForm3::kKinds ? found : engine::SpecialDefinition{};
}

// The editor position of the marker: its index with every line break counted once.
int editorPosition(const TMemoEdit* memo, const engine::SpecialDefinition& definition) {
    const QString text = memo->styledText().text;
    qsizetype counted = 1; // the position with CR LF line breaks, 1-based
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (counted == definition.markerPos) return int(i);
        counted += text.at(i) == QLatin1Char('\n') ? 2 : 1;
    }
    return -1;
}

} // namespace

TSpecialDefinitions::TSpecialDefinitions(TForm1& window) : m_window(window), m_dialog(std::make_unique<TForm3>()) {
    // The window stands on its own like the program's other windows (the language switch finds
    // it by its name); it is centred over the main window when it opens.
    if (auto* button = window.findChild<QPushButton*>(QStringLiteral("btn_sd")))
        connect(button, &QPushButton::clicked, this, &TSpecialDefinitions::open);
    connect(window.memo1(), &QTextEdit::textChanged, this, &TSpecialDefinitions::findTextChanged);
    connect(m_dialog.get(), &TForm3::parametersChanged, this, &TSpecialDefinitions::passParameters);
    connect(m_dialog.get(), &TForm3::removeRequested, this, &TSpecialDefinitions::removeMarker);
    if (TReplaceCommand* command = window.replaceCommand())
        connect(command, &TReplaceCommand::upToTaken, m_dialog.get(), &TForm3::setUpTo);
    passParameters();
}

TSpecialDefinitions::~TSpecialDefinitions() = default;

void TSpecialDefinitions::open() {
    TMemoEdit* memo1 = m_window.memo1();
    memo1->clearPlaceholder();
    m_window.memo2()->clearPlaceholder();
    const int kind = definitionOf(memo1).kind;
    m_window.showSpecialKind(kind);
    if (const int chosen = m_dialog->choose(kind, &m_window)) insertMarker(chosen);
}

void TSpecialDefinitions::insertMarker(int kind) {
    TMemoEdit* memo = m_window.memo1();
    const QTextCharFormat normal = TMemoEdit::normalFormat();
    QTextCharFormat marker = normal;
    const Rgb colour = engine::markerColour(kind);
    marker.setForeground(QColor(colour.r, colour.g, colour.b));
    marker.setFontWeight(QFont::Bold);
    const QString mark = QString::fromUtf8("»");

    QTextCursor cursor = memo->textCursor();
    cursor.beginEditBlock();
    switch (kind) {
    case 1:
    case 2:
        cursor.setPosition(cursor.position());
        cursor.insertText(mark, marker);
        if (kind == 1) cursor.insertText(m_dialog->parameters().upTo, normal);
        break;
    case 5:
    case 6:
    case 8:
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        if (kind == 8) cursor.insertText(m_dialog->parameters().pattern, normal);
        cursor.insertText(mark, marker);
        break;
    default: // 3, 4, 7, 9
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(mark, marker);
        break;
    }
    cursor.endEditBlock();
    memo->setTextCursor(cursor);
    // What is typed next is ordinary text again.
    memo->setCurrentCharFormat(normal);
    m_window.showSpecialKind(kind);
}

void TSpecialDefinitions::removeMarker() {
    TMemoEdit* memo = m_window.memo1();
    const engine::SpecialDefinition definition = definitionOf(memo);
    if (definition.kind != 0) {
        if (const int at = editorPosition(memo, definition); at >= 0) {
            QTextCursor cursor(memo->document());
            cursor.setPosition(at);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    memo->setCurrentCharFormat(TMemoEdit::normalFormat());
    m_window.showSpecialKind(0);
}

void TSpecialDefinitions::findTextChanged() {
    // The marker deleted by hand takes the definition's look with it.
    if (m_window.memo1()->firstMarkerPosition() >= 0 && definitionOf(m_window.memo1()).kind != 0) return;
    if (m_window.specialColour()) m_window.showSpecialKind(0);
    if (m_dialog->shownDefinition() != 0) m_dialog->showDefinition(0);
}

void TSpecialDefinitions::passParameters() {
    TReplaceCommand* command = m_window.replaceCommand();
    if (command == nullptr) return;
    command->specialParameters() = m_dialog->parameters();
    command->setMustNotFollow(m_dialog->mustNotFollow());
}

} // namespace quorvex::ui
