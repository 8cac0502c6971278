#pragma once
// Runs part of a test as the unprivileged user `nobody` (uid and gid 65534, no supplementary groups)
// in a forked child, so that permission checks apply although the tests run as root.
//
// Whatever the body touches must be reachable by `nobody`: keep such fixtures in a folder whose whole
// chain lets others through (mode 0755), e.g. a TempDir after TempDir::allowOthers(); a TempDir is
// private (0700) until then. The body runs in a copy of the process, so what it changes in memory is
// not seen by the caller. Call it while the test runs no other threads.

#include <sys/types.h>

#include <functional>
#include <source_location>

namespace novra::test {

inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// Returns whether the body passed. Otherwise the calling test already got one failure at the call
// site that names the cause and repeats the body's own failure messages: the privileges could not be
// dropped (the process is not root), an expectation or assertion in the body failed, the body threw,
// or the child died.
bool runAsNobody(const std::function<void()>& body,
                 std::source_location caller = std::source_location::current());

}  // namespace novra::test
