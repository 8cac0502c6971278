#pragma once
// Whether the application runs sandboxed. There is no sandbox entitlement on this platform, so the
// environment variable APP_SANDBOX_CONTAINER_ID alone decides (its value is not looked at).

namespace novra {

// Decided once per process on first use; never fails.
bool isSandboxed();

// The rule itself, for tests: `containerIdSet` is whether the variable is present.
bool sandboxedFromEnvironment(bool containerIdSet);

}  // namespace novra
