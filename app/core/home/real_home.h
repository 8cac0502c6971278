#pragma once
// The user's real home folder, also when the process runs sandboxed and its own home is a container.

#include <optional>
#include <string>

#include "platform/env/user_account.h"

namespace novra {

// The real home folder as an absolute path without a trailing "/". Never fails.
std::string realHomeDirectoryPath();
// File URLs are kept as absolute paths in this code base, so the URL form is the same path.
std::string realHomeDirectoryURL();
// The real home folder's "Downloads" folder.
std::string downloadsFolderURL();

// The rule, for tests: sandboxed, the password database's home wins when there is one; otherwise the
// process's home. The result has no trailing "/" (but "/" stays "/").
std::string realHomeDirectoryPath(bool sandboxed, const std::optional<std::string>& passwordDatabaseHome,
                                  const std::string& processHome);

}  // namespace novra
