#pragma once
// The user's real home folder, also when the process runs sandboxed and its own home is a container.

#include <optional>
#include <string>

#include "platform/env/user_account.h"
#include "platform/env/user_folders.h"

namespace novra {

// The real home folder as an absolute path without a trailing "/". Never fails.
std::string realHomeDirectoryPath();
// File URLs are kept as absolute paths in this code base, so the URL form is the same path.
std::string realHomeDirectoryURL();
// A user folder of the real home as the desktop names it ("~/Schreibtisch" on a German desktop): from
// "user-dirs.dirs" in $XDG_CONFIG_HOME (else ~/.config), else its English name; a value that leads to "/",
// the home or above it counts as unset (see userFolderPath). Every screen and finder takes the user folders
// from here.
std::optional<std::string> userFolderURL(UserFolder folder);
// The real home's Downloads folder, as userFolderURL gives it.
std::optional<std::string> downloadsFolderURL();

// The rule, for tests: sandboxed, the password database's home wins when there is one; otherwise the
// process's home. The result has no trailing "/" (but "/" stays "/").
std::string realHomeDirectoryPath(bool sandboxed, const std::optional<std::string>& passwordDatabaseHome,
                                  const std::string& processHome);

}  // namespace novra
