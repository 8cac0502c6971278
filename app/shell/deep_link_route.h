#pragma once
// The links of the "novra" scheme that widgets, intents and other screens open, and how the main view
// follows them: a link names a section and, for two words, asks the Clean screen to act. A link never
// removes anything by itself; Quick Clean and the scan lead to the screens' own confirmations.

#include <QObject>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/shell/sidebar_section.h"

namespace novra {

// What a link asks for: the section to select and the step that follows. The section table holds the
// words (`SectionRow::links`).
struct DeepLinkRoute {
    SidebarSection section = SidebarSection::clean;
    LinkStep step = LinkStep::none;

    friend bool operator==(const DeepLinkRoute&, const DeepLinkRoute&) = default;
};

// Every route word, section by section in sidebar order.
std::vector<std::string_view> deepLinkWords();
// Exact, case-sensitive match of a route word; anything else gives none.
std::optional<DeepLinkRoute> deepLinkRouteFromRaw(std::string_view word);

// Reads only the scheme (any case, must be "novra") and the host, percent-decoded; a link without a
// host reads its whole path instead, percent-decoded, with leading and trailing "/" removed. The word
// is lower-cased before the lookup. Query, fragment, user, password, port and anything after a
// non-empty host never matter; text that is not a link gives none.
std::optional<DeepLinkRoute> deepLinkRouteFromUrl(std::string_view url);

// What routing changes in the main view.
struct DeepLinkTargets {
    QObject* context = nullptr;  // deferred steps are posted to it and dropped when it is gone
    std::function<void(bool)> setAutoStartClean;
    std::function<void(SidebarSection)> select;
    std::function<void()> requestQuickClean;
};

// Ignores an unrecognized link. Otherwise lowers the automatic scan start, selects the route's section
// and, for a route with a step ("quickclean", "preview"), posts that step (request Quick Clean, raise
// the automatic scan start), so the screens first see the new section with the scan start lowered. Main
// thread only.
void routeDeepLink(std::string_view url, const DeepLinkTargets& targets);

}  // namespace novra
