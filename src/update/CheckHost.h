#pragma once

#include "core/LocalText.h"
#include "update/CheckReply.h"

namespace quorvex::update {

// What the update check needs from the window. Every call waits until the window has done it.
class CheckHost {
public:
    virtual ~CheckHost() = default;

    // Writes the start line of the log and gathers the facts the request carries.
    virtual CheckFacts gatherFacts() = 0;
    // A log line in the language active at the moment it is written.
    virtual void log(const LocalText& text, bool newLine) = 0;
    // The update window's two labels for this newer version (shown as plain text).
    virtual void setVersionLabels(const QString& version) = 0;
    // Shows the update window without blocking.
    virtual void showUpdateWindow() = 0;
};

} // namespace quorvex::update
