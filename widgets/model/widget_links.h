#pragma once
// How the widgets reach the application: "novra://" links that it routes, and intents whose only effect
// is to bring it forward.

#include <optional>
#include <string>
#include <string_view>

namespace novra {

inline constexpr char kPreviewRoute[] = "preview";
inline constexpr char kCleanRoute[] = "clean";

// "novra://" followed by the route word.
std::string widgetDeepLink(std::string_view routeWord);

// What the widgets' memory button answers: it brings the application forward and frees nothing itself.
struct WidgetIntentResult {
    std::optional<std::string> dialog;
};
WidgetIntentResult performWidgetPurgeMemoryIntent();

}  // namespace novra
