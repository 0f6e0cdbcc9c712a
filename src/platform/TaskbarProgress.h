#pragma once

#include <QtGlobal>

#include <memory>

namespace quorvex::platform {

// Progress shown on the program's taskbar button. Desktops that offer it get their own
// implementation; everywhere else the progress lives only in the window.
class TaskbarProgress {
public:
    enum class State { None, Normal };

    virtual ~TaskbarProgress() = default;

    virtual void setState(State state) = 0;
    // Called only with a total above 0.
    virtual void setValue(qint64 completed, qint64 total) = 0;
};

// Shows nothing: the taskbar of this desktop has no progress display (or none we talk to).
class NoTaskbarProgress final : public TaskbarProgress {
public:
    void setState(State) override {}
    void setValue(qint64, qint64) override {}
};

// The taskbar progress this desktop offers.
std::unique_ptr<TaskbarProgress> createTaskbarProgress();

} // namespace quorvex::platform
