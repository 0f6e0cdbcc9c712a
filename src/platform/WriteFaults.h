#pragma once

#include <functional>

namespace quorvex::platform {

// A seam for tests: the safe writes ask it at each step whether to carry on, to fail there as a
// full disk would, or to stop dead there as a killed process would (leaving every file, journal
// and temporary exactly as they are at that moment). Never set outside tests.
enum class WriteStep {
    TemporaryWritten, // the sibling temporary holds the new content, not yet renamed
    JournalWritten,   // the journal of an in-place write is on disk, the file untouched
    TailWritten,      // an in-place write has put the part beyond the old size
    HalfOverwritten,  // an in-place write has overwritten the first half of the old bytes
    Overwritten,      // an in-place write is complete, its journal not yet removed
};
enum class WriteFault { None, Fail, Crash };

using WriteFaultHook = std::function<WriteFault(WriteStep)>;
void setWriteFaultHook(WriteFaultHook hook);
WriteFault writeFaultAt(WriteStep step);

} // namespace quorvex::platform
