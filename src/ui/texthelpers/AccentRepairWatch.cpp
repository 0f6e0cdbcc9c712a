#include "ui/texthelpers/AccentRepairWatch.h"

#include "core/AccentRepair.h"
#include "ui/dialogs/MyDialog.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace quorvex::ui {

TAccentRepairWatch::TAccentRepairWatch(QTextEdit* box) : QObject(box), m_box(box) {
    setObjectName(QStringLiteral("accent_repair"));
    connect(box, &QTextEdit::textChanged, this, &TAccentRepairWatch::textChanged);
}

TAccentRepairWatch* TAccentRepairWatch::of(const QTextEdit* box) {
    return box ? box->findChild<TAccentRepairWatch*>(QStringLiteral("accent_repair"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void TAccentRepairWatch::textChanged() {
    if (m_busy) return; // our own write-back
    if (m_box->document()->isEmpty()) {
        m_state = NotAsked;
        return;
    }
    if (m_state == Leave || !holdsLooseAccent(m_box->toPlainText())) return;
    if (m_state == Repair) {
        repair();
        return;
    }
    m_busy = true; // the question's own event loop must not ask again
    const int answer = MyDialog(QStringLiteral("Opravit diakritiku"),
                                QString::fromUtf8("V textu je chybně zapsaná diakritika (např. když místo znaku á (225) je "
                                                  "znak a (97) a za ním samotná čárka (769))"),
                                140, {QStringLiteral("Opravit"), QString::fromUtf8("Nechat být")}, DlgType::Confirmation,
                                mbYes | mbNo, m_box->window());
    m_busy = false;
    if (answer == 1) {
        repair();
        // Only now: the write-back above comes through here once more.
        m_state = Repair;
    } else if (answer == 2) {
        m_state = Leave;
    }
}

void TAccentRepairWatch::repair() {
    const QList<AccentEdit> edits = accentRepairs(m_box->toPlainText());
    if (edits.isEmpty()) return;
    m_busy = true;
    // Edited in place from the end, so the colours and styles of the text (a marker among them)
    // and the caret stay where they are, and one undo step takes the repair back.
    QTextCursor cursor(m_box->document());
    cursor.beginEditBlock();
    for (auto it = edits.crbegin(); it != edits.crend(); ++it) {
        cursor.setPosition(int(it->position));
        cursor.setPosition(int(it->position + it->length), QTextCursor::KeepAnchor);
        // The new letter takes the format of the letter it replaces.
        QTextCursor first(m_box->document());
        first.setPosition(int(it->position) + 1);
        const QTextCharFormat format = first.charFormat();
        cursor.removeSelectedText();
        if (!it->replacement.isEmpty()) cursor.insertText(it->replacement, format);
    }
    cursor.endEditBlock();
    m_busy = false;
}

} // namespace quorvex::ui
