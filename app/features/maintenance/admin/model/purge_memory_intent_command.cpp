/*
 * Answers a request to free memory from the command line. The overload for `argc` and `argv` drops
 * the program name and builds the client, then the stream overload checks the arguments, asks
 * `performPurgeMemoryIntent` and turns its answer into a stream and an exit status. An empty
 * optional means the arguments are no intent request and the caller should carry on.
 */
#include "app/features/maintenance/admin/model/purge_memory_intent_command.h"

#include <iostream>
#include <vector>

#include "app/core/language/localized.h"
#include "app/core/language/text_format.h"
#include "shared/intents/purge_memory_intent.h"

namespace novra {

std::variant<std::string, PrivilegedServiceClient::PrivilegedError> performPurgeMemoryIntent(
    const PrivilegedServiceClient& client) {
    if (client.availability() != PrivilegedServiceClient::Availability::ready) {
        // Returned as dialog text and not as an error, so the command line prints it on `out` and
        // exits with 0 although nothing was purged.
        return localized("Open Novra to install or approve the helper first.");
    }
    // The client checks readiness again: a helper that went away meanwhile is an error, not a dialog.
    if (auto error = client.run(PrivilegedOperation::purgeMemory)) return *std::move(error);
    return localized("Inactive memory was returned to the system.");
}

std::optional<int> runIntentCommandLine(std::span<const std::string_view> arguments,
                                        const PrivilegedServiceClient& client, std::ostream& out,
                                        std::ostream& err) {
    if (arguments.empty() || arguments[0] != "--intent") return std::nullopt;
    // A lone "--intent" leaves the name empty, and the size check below then refuses it with
    // status 2.
    const std::string_view name = arguments.size() > 1 ? arguments[1] : std::string_view();
    if (arguments.size() != 2 || name != PurgeMemoryIntent::kCommandLineName) {
        err << localized("Unknown intent: “%@”", {name}) << '\n'
            << "novra --intent " << PurgeMemoryIntent::kCommandLineName << '\n';
        return 2;
    }
    const auto answer = performPurgeMemoryIntent(client);
    if (const auto* dialog = std::get_if<std::string>(&answer)) {
        out << *dialog << '\n';
        return 0;
    }
    err << std::get<PrivilegedServiceClient::PrivilegedError>(answer).description() << '\n';
    return 1;
}

std::optional<int> runIntentCommandLine(int argc, char** argv) {
    // Tested before the client is built, so an ordinary start returns without creating one.
    if (argc < 2 || std::string_view(argv[1]) != "--intent") return std::nullopt;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const PrivilegedServiceClient client;
    return runIntentCommandLine(arguments, client, std::cout, std::cerr);
}

}  // namespace novra
