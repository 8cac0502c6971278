/*
 * Reads the arguments in one pass from left to right, each option stepping over its own values.
 * The first argument that does not fit ends the parse with a message in the error string. Rules
 * that span several options, and the default widgets, are settled after the loop.
 */
#include "widgets/widget_command_line.h"

#include <cmath>
#include <cstdlib>

namespace novra {

namespace {

std::optional<WidgetSpec> specFrom(const std::string& kind, const std::string& family, std::string& error) {
    const auto k = widgetKindFromName(kind);
    const auto f = widgetFamilyFromName(family);
    if (!k) error = "unknown widget kind: " + kind + " (NovraStatus or NovraSpace)";
    // Reported just when the kind is known, so with both names wrong the message about the kind
    // stays.
    if (k && !f) error = "unknown widget family: " + family + " (small, medium or large)";
    if (!k || !f) return std::nullopt;
    return WidgetSpec{*k, *f};
}

}  // namespace

std::optional<WidgetCommandLine> parseWidgetCommandLine(const std::vector<std::string>& args,
                                                        std::string& error) {
    WidgetCommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const auto missing = [&](std::size_t count) {
            // The last value must still be inside the list: a pair option at index 0 needs 0 + 2 <
            // size, so at least three arguments.
            if (i + count < args.size()) return false;
            error = option + " needs " + std::to_string(count) + " value" + (count > 1 ? "s" : "");
            return true;
        };
        if (option == "--show") {
            if (missing(2)) return std::nullopt;
            const auto spec = specFrom(args[i + 1], args[i + 2], error);
            if (!spec) return std::nullopt;
            // Repeated options add windows, while a repeated --render replaces the earlier one.
            line.show.push_back(*spec);
            i += 2;
        } else if (option == "--render") {
            if (missing(3)) return std::nullopt;
            line.render = specFrom(args[i + 1], args[i + 2], error);
            if (!line.render) return std::nullopt;
            line.renderPath = args[i + 3];
            i += 3;
        } else if (option == "--now") {
            if (missing(1)) return std::nullopt;
            char* end = nullptr;
            // An end still at the start means no number was read; an end before the terminator
            // means trailing text, as in "12x".
            const double seconds = std::strtod(args[i + 1].c_str(), &end);
            // Within what a date can hold, with room for the widgets' own arithmetic.
            if (end == args[i + 1].c_str() || *end != '\0' || !std::isfinite(seconds) ||
                std::abs(seconds) > 8e9) {
                error = "--now takes seconds since 1970: " + args[i + 1];
                return std::nullopt;
            }
            line.now = seconds;
            i += 1;
        } else if (option == "--mode") {
            if (missing(1)) return std::nullopt;
            if (args[i + 1] == "tinted") {
                line.mode = WidgetRenderingMode::tinted;
            } else if (args[i + 1] == "full") {
                line.mode = WidgetRenderingMode::fullColor;
            } else {
                error = "--mode takes tinted or full: " + args[i + 1];
                return std::nullopt;
            }
            i += 1;
        } else {
            error = "unknown argument: " + option;
            return std::nullopt;
        }
    }
    if (line.render && !line.show.empty()) {
        error = "--render draws one widget; it does not go with --show";
        return std::nullopt;
    }
    // Defaults come last, so they cannot clash with --render in the check above.
    if (!line.render && line.show.empty()) line.show = defaultWidgetSpecs();
    return line;
}

}  // namespace novra
