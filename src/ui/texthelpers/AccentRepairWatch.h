#pragma once

#include <QObject>

class QTextEdit;

namespace quorvex::ui {

// Watches one text box for letters typed with a separate combining acute or caron and offers to
// repair them. The user's answer holds for the box until the box is emptied: "Opravit" repairs
// every later mark without asking, "Nechat být" leaves them.
class TAccentRepairWatch : public QObject {
    Q_OBJECT
public:
    enum State { NotAsked = 0, Repair = 1, Leave = 2 };

    explicit TAccentRepairWatch(QTextEdit* box);

    State state() const { return m_state; }
    // The watch of a box, if it has one.
    static TAccentRepairWatch* of(const QTextEdit* box);

private:
    void textChanged();
    void repair();

    QTextEdit* m_box;
    State m_state = NotAsked;
    bool m_busy = false;
};

} // namespace quorvex::ui
