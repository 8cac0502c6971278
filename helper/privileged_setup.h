#pragma once
// The step that registers the helper, run as root through pkexec: it lets the user who asked use the
// helper's socket (the socket's group, created when missing) and enables and starts the socket unit.

#include <optional>
#include <string>
#include <vector>

namespace novra {

// The login name of the user who ran pkexec, from its PKEXEC_UID value (decimal digits only); none when
// the value is missing, malformed or names no account.
std::optional<std::string> invokingUserName(const char* pkexecUid);

// The command lines of the step, in order, each a fixed executable and its arguments.
std::vector<std::vector<std::string>> setupCommands(const std::string& userName, bool socketGroupExists);

}  // namespace novra
