/*
 * Answers whether the process runs sandboxed by the mere presence of an environment variable, and
 * remembers the answer.
 */
#include "platform/env/sandbox.h"

#include <cstdlib>

namespace novra {

bool sandboxedFromEnvironment(bool containerIdSet) { return containerIdSet; }

bool isSandboxed() {
    static const bool sandboxed =
        sandboxedFromEnvironment(std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr);
    return sandboxed;
}

}  // namespace novra
