#pragma once
// The application's answer to the "free inactive memory" intent, and the command line that asks for it:
// `novra --intent free-inactive-memory`. It calls the privileged helper directly; the application's
// windows and their models are not involved.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/access/privileged/privileged_service_client.h"

namespace novra {

// The dialog text, or the error the helper call ended with. Without a ready helper the answer is
// "Open Novra to install or approve the helper first." and the helper is not contacted; after a
// successful purge it is "Inactive memory was returned to the system.".
std::variant<std::string, PrivilegedServiceClient::PrivilegedError> performPurgeMemoryIntent(
    const PrivilegedServiceClient& client);

// For `arguments` after the program name: none unless the first is "--intent". Otherwise answers the
// named intent and returns the exit status: its dialog on `out` and 0, its error on `err` and 1, or,
// for an unknown or missing intent name, a message on `err` and 2.
std::optional<int> runIntentCommandLine(std::span<const std::string_view> arguments,
                                        const PrivilegedServiceClient& client, std::ostream& out,
                                        std::ostream& err);

// The same for the process's own arguments, with the system's helper client, standard output and
// standard error. Called first thing in `main`, before any window exists.
std::optional<int> runIntentCommandLine(int argc, char** argv);

}  // namespace novra
