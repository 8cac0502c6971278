#pragma once
// What the system knows of the current user: the password database's entry and the process's home.

#include <optional>
#include <string>

namespace novra {

// The password database's home folder of the current real user, when there is an entry with a non-empty one.
std::optional<std::string> passwordDatabaseHomeDirectory();

// The process's own home: $HOME when set and not empty, else the password database's entry, else "/".
std::string processHomeDirectory();

// The current real user's login name from the password database, else $USER, else "".
std::string currentUserName();

}  // namespace novra
