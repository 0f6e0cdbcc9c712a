#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>

namespace quorvex::ui {

// Runs `call` on `owner`'s thread (at once when already there, queued otherwise), unless
// `*detached` is set by then. A queued call dies with `owner`, so `detached` (a member of it) is
// valid whenever the call runs. For the hosts through which workers reach the window.
inline void postToWindow(QObject* owner, const bool* detached, std::function<void()> call) {
    auto guarded = [detached, call = std::move(call)] {
        if (!*detached) call();
    };
    if (QThread::currentThread() == owner->thread())
        guarded();
    else
        QMetaObject::invokeMethod(owner, std::move(guarded), Qt::QueuedConnection);
}

} // namespace quorvex::ui
