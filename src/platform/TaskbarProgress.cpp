#include "platform/TaskbarProgress.h"

namespace quorvex::platform {

std::unique_ptr<TaskbarProgress> createTaskbarProgress() {
    // No desktop we run on offers a progress display we could reach without extra libraries.
    return std::make_unique<NoTaskbarProgress>();
}

} // namespace quorvex::platform
