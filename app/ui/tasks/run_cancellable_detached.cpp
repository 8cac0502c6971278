/*
 * Logs an exception that escaped detached work as a fault, through one logger built on first use.
 */
#include "app/ui/tasks/run_cancellable_detached.h"

#include <string>

#include "platform/log/logger.h"

namespace novra::detail {

void reportDetachedWorkFailure(const char* what) {
    static const Logger logger("com.novra.app", "shell");
    logger.fault(std::string("Detached work failed: ") + what);
}

}  // namespace novra::detail
