/*
 * Logs a failed run at fault level, through one logger created on the first call.
 */
#include "app/ui/tasks/removal_thread.h"

#include <string>

#include "platform/log/logger.h"

namespace novra::detail {

void reportRemovalRunFailure(const char* what) {
    static const Logger logger("com.novra.app", "removal");
    logger.fault(std::string("Removal run failed: ") + what);
}

}  // namespace novra::detail
