#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <set>

namespace quorvex::test {

// Answers modal windows that a test opens with exec(): every window of type W that becomes the
// active modal window is handed to the next queued action, once per showing. Windows of other
// types (for example the viewer a question is asked over) are left alone.
template <class W>
class ModalDriver {
public:
    using Action = std::function<void(W*)>;

    ModalDriver() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    ModalDriver& then(Action action) {
        m_actions.push_back(std::move(action));
        return *this;
    }

    int handled() const { return m_handled; }

private:
    // Forgets a window when it hides, so that showing it again counts as a new showing.
    struct HideWatch : QObject {
        std::set<QObject*> current;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy) {
                current.erase(watched);
                watched->removeEventFilter(this);
            }
            return false;
        }
    };

    void tick() {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w == nullptr || !w->isVisible() || m_actions.empty() || m_watch.current.count(w) != 0) return;
        m_watch.current.insert(w);
        w->installEventFilter(&m_watch);
        ++m_handled;
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(w);
        // A window the action failed to close would hang the test: close it (answer -1) instead.
        QTimer::singleShot(3000, w, [w] {
            if (w->isVisible()) w->close();
        });
    }

    HideWatch m_watch;
    QTimer m_timer;
    std::deque<Action> m_actions;
    int m_handled = 0;
};

} // namespace quorvex::test
