#pragma once
// Maintenance the application leaves to the user: why, which settings pane helps, and a command the
// user may copy and run in a terminal. Nothing here runs anything.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

struct GuidedAction {
    enum class Reason { requiresRoot, requiresSystemPaths, requiresExternalTool };
    static constexpr std::array<Reason, 3> kAllReasons{Reason::requiresRoot, Reason::requiresSystemPaths,
                                                       Reason::requiresExternalTool};

    std::string id;
    std::string title;        // in the interface language
    std::string explanation;  // in the interface language: why the application leaves this to the user
    Reason reason = Reason::requiresRoot;
    std::optional<std::string> settingsURLString;  // never translated
    std::optional<std::string> terminalHint;       // never translated

    friend bool operator==(const GuidedAction&, const GuidedAction&) = default;

    // The actions in display order, built on first read with the texts of the interface language
    // of that moment; a later change of language does not rebuild them. Safe from any thread.
    static const std::vector<GuidedAction>& all();
    // A fresh copy of the list in the current interface language.
    static std::vector<GuidedAction> makeAll();

    // Exact, case-sensitive: "requiresSystemPaths" converts, "RequiresSystemPaths" does not.
    static std::optional<Reason> reasonFromRaw(std::string_view raw);
};

std::string_view rawValue(GuidedAction::Reason reason);

}  // namespace novra

template <>
struct std::hash<novra::GuidedAction> {
    std::size_t operator()(const novra::GuidedAction& action) const noexcept;
};
