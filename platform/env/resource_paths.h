#pragma once
// Where the application's read-only resources (catalogs, string tables, icons) live: the folder that
// an installation keeps as <prefix>/share/novra and the build tree as build/share/novra.

#include <optional>
#include <string>
#include <vector>

namespace novra {

// The resource folder of this process, looked up afresh on each call; never fails.
// NOVRA_RESOURCE_DIR wins when set and not empty (it is taken as given, even if missing). Otherwise the
// first existing folder of `resourceDirectoryCandidates` for the running executable; when none exists,
// the install prefix's share/novra.
std::string resourceDirectory();

// The folders tried for an executable in `executableDirectory`, in order: <dir>/../share/novra (installed
// binaries and build/bin), <dir>/share/novra (test executables sit directly in build/), then
// <installPrefix>/share/novra.
std::vector<std::string> resourceDirectoryCandidates(const std::string& executableDirectory,
                                                     const std::string& installPrefix);

// The rule of `resourceDirectory` with its inputs given, for tests: `environmentValue` is the value of
// NOVRA_RESOURCE_DIR (none when unset), `executableDirectory` may be empty when it is unknown.
std::string resourceDirectoryFrom(const std::optional<std::string>& environmentValue,
                                  const std::string& executableDirectory, const std::string& installPrefix);

// The install prefix this build was configured with ("/usr/local" unless the build says otherwise).
std::string installPrefix();

}  // namespace novra
