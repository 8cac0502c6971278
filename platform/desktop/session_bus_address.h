#pragma once
// Where the user's session bus listens, for code that connects to it by address: connecting by address
// never starts a bus daemon as a side effect, as the default session connection may.

#include <QString>
#include <optional>

namespace novra {

// The session bus's address from the environment, else the usual per-user socket; none when there is
// neither. Read afresh at each call, so a bus that comes or goes later is seen.
std::optional<QString> sessionBusAddress();

}  // namespace novra
