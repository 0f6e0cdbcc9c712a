/*
 * Holds one process-wide test hook behind a mutex; writeFaultAt answers None while no hook is set.
 */
#include "platform/WriteFaults.h"

#include <mutex>

namespace quorvex::platform {

namespace {
std::mutex g_lock;
WriteFaultHook g_hook;
} // namespace

void setWriteFaultHook(WriteFaultHook hook) {
    std::lock_guard lock(g_lock);
    g_hook = std::move(hook);
}

WriteFault writeFaultAt(WriteStep step) {
    std::lock_guard lock(g_lock);
    return g_hook ? g_hook(step) : WriteFault::None;
}

} // namespace quorvex::platform
