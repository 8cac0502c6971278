#pragma once
// The application bundles that have running processes, read from /proc: a process belongs to the bundle
// "X.app" when its executable lies directly in "X.app/Contents/MacOS/".

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace novra {

// The bundle paths of the processes of user `uid` (real user id, from "<procRoot>/<pid>/status") whose
// executable ("<procRoot>/<pid>/exe") lies in a bundle. Processes that end or cannot be read while
// listing are skipped; an unreadable `procRoot` gives an empty set.
std::set<std::string> runningApplicationBundlePaths(const std::string& procRoot, uid_t uid);
// The same for this process's user in /proc.
std::set<std::string> runningApplicationBundlePaths();

// The bundle an executable path belongs to: "/A/X.app" for "/A/X.app/Contents/MacOS/x" (the extension
// compared without regard to case; " (deleted)" after a replaced executable is ignored). None otherwise.
std::optional<std::string> bundlePathOfExecutable(std::string_view executablePath);

}  // namespace novra
