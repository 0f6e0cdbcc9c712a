#include "platform/OfficeAutomation.h"

namespace quorvex::platform {

bool officeAutomationRegistered(const QString& progId) {
    (void)progId;
    return false;
}

} // namespace quorvex::platform
