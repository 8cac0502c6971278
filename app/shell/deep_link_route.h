#pragma once
// The links of the "novra" scheme that widgets, intents and other screens open, and how the main view
// follows them: a link names a section and, for two words, asks the Clean screen to act. A link never
// removes anything by itself; Quick Clean and the scan lead to the screens' own confirmations.

#include <QObject>
#include <functional>
#include <optional>
#include <string_view>

#include "app/shell/sidebar_section.h"

namespace novra {

enum class DeepLinkRoute {
    clean,
    quickclean,
    duplicates,
    photos,
    aidata,
    analyze,
    apps,
    preview,
    unrecognized
};

// The route word ("quickclean"); empty for `unrecognized`.
std::string_view rawValue(DeepLinkRoute route);
// Exact, case-sensitive match of a route word; anything else is `unrecognized`.
DeepLinkRoute deepLinkRouteFromRaw(std::string_view word);

// Reads only the scheme (any case, must be "novra") and the host, percent-decoded; a link without a
// host reads its whole path instead, percent-decoded, with leading and trailing "/" removed. The word
// is lower-cased before the lookup. Query, fragment, user, password, port and anything after a
// non-empty host never matter; text that is not a link is `unrecognized`.
DeepLinkRoute deepLinkRouteFromUrl(std::string_view url);

// The section a route selects; none for `unrecognized`. No route selects Projects or Monitor.
std::optional<SidebarSection> section(DeepLinkRoute route);

// What routing changes in the main view.
struct DeepLinkTargets {
    QObject* context = nullptr;  // deferred steps are posted to it and dropped when it is gone
    std::function<void(bool)> setAutoStartClean;
    std::function<void(SidebarSection)> select;
    std::function<void()> requestQuickClean;
};

// Ignores an unrecognized link. Otherwise lowers the automatic scan start, selects the route's section
// and, for "quickclean" and "preview", posts a step that requests Quick Clean or raises the automatic
// scan start, so the screens first see the new section with the scan start lowered. Main thread only.
void routeDeepLink(std::string_view url, const DeepLinkTargets& targets);

}  // namespace novra
