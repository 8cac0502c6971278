#include "app/shell/command_line_answer.h"

#include <iostream>
#include <string>
#include <vector>

#include "app/core/language/localized.h"
#include "app/shell/deep_link_route.h"
#include "app/shell/updater_controller.h"
#include "shared/intents/purge_memory_intent.h"

namespace novra {
namespace {

// An argument that names a link: it has a scheme before a colon ("novra:", "https:").
bool looksLikeLink(std::string_view argument) {
    const std::size_t colon = argument.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = argument[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return false;
    }
    return true;
}

std::vector<std::string> knownLinks() {
    std::vector<std::string> links;
    for (std::string_view word : deepLinkWords()) links.push_back("novra://" + std::string(word));
    return links;
}

void printLinks(std::ostream& stream) {
    stream << localized("Links:");
    for (const std::string& link : knownLinks()) stream << "\n  " << link;
    stream << '\n';
}

void printUsage(std::ostream& stream) {
    stream << localized("Usage:") << "\n  novra [LINK]\n  novra --intent "
           << PurgeMemoryIntent::kCommandLineName << "\n  novra --help\n";
    printLinks(stream);
}

// The toolkit's own options that take the next argument as their value ("-platform offscreen").
bool takesValue(std::string_view option) {
    while (option.starts_with('-')) option.remove_prefix(1);
    for (std::string_view known : {"platform", "platformpluginpath", "platformtheme", "plugin",
                                   "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon",
                                   "icon", "session", "display", "name", "style", "stylesheet"})
        if (option == known) return true;
    return false;
}

}  // namespace

std::optional<int> answerCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                                     std::ostream& err) {
    for (std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            printUsage(out);
            return 0;
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument.starts_with('-')) {
            if (takesValue(argument)) ++i;
            continue;
        }
        if (argument == UpdaterController::kUITestModeArgument) continue;
        if (!looksLikeLink(argument)) {
            // A path, "~" or an empty argument is no link: it would otherwise be handed to the running
            // Novra, which drops it, and the command would end as if it had worked.
            printUsage(err);
            return 2;
        }
        if (!deepLinkRouteFromUrl(argument)) {
            err << localized("Unknown link: “%@”", {argument}) << '\n';
            printLinks(err);
            return 2;
        }
    }
    return std::nullopt;
}

std::optional<int> answerCommandLine(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return answerCommandLine(arguments, std::cout, std::cerr);
}

}  // namespace novra
