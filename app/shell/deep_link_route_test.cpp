#include "app/shell/deep_link_route.h"

#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/qt_wait.h"

namespace novra {
namespace {

struct ParseCase {
    const char* url;
    DeepLinkRoute expected;
};

TEST(DeepLinkRouteTest, ParsesTheSchemeAndHostOrTheTrimmedPath) {
    using R = DeepLinkRoute;
    const std::vector<ParseCase> cases{
        // Every route word as a host.
        {"novra://clean", R::clean},
        {"novra://quickclean", R::quickclean},
        {"novra://duplicates", R::duplicates},
        {"novra://photos", R::photos},
        {"novra://aidata", R::aidata},
        {"novra://analyze", R::analyze},
        {"novra://apps", R::apps},
        {"novra://preview", R::preview},
        // Case: scheme and word are lower-cased before matching.
        {"NOVRA://DUPLICATES", R::duplicates},
        {"Novra://AiData", R::aidata},
        // Extra path, query, fragment, user, password and port after a host do not matter.
        {"novra://apps/extra/path?x=1#frag", R::apps},
        {"novra://apps?clean", R::apps},
        {"novra://apps#clean", R::apps},
        {"novra://user:secret@clean:8080/more", R::clean},
        // Percent-encoded host.
        {"novra://%63lean", R::clean},
        // Empty host: the whole path, trimmed of slashes.
        {"novra:///photos/", R::photos},
        {"novra:////photos//", R::photos},
        {"novra:photos", R::photos},
        {"novra:%70hotos", R::photos},
        {"novra:photos?x#y", R::photos},
        {"novra:///clean/second", R::unrecognized},
        {"novra:clean/second", R::unrecognized},
        {"novra://", R::unrecognized},
        {"novra:", R::unrecognized},
        {"novra:///", R::unrecognized},
        // No route for these sections, and words that are no route.
        {"novra://projects", R::unrecognized},
        {"novra://monitor", R::unrecognized},
        {"novra://applications", R::unrecognized},
        {"novra://cleanup", R::unrecognized},
        {"novra://%zz", R::unrecognized},
        {"novra://clean%", R::unrecognized},
        // Other schemes, no scheme, not a link.
        {"https://clean", R::unrecognized},
        {"novrax://clean", R::unrecognized},
        {"file:///clean", R::unrecognized},
        {"clean", R::unrecognized},
        {"//clean", R::unrecognized},
        {":clean", R::unrecognized},
        {"", R::unrecognized},
        {"novra://clean now", R::unrecognized},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deepLinkRouteFromUrl(c.url), c.expected) << c.url;
    }
}

TEST(DeepLinkRouteTest, RouteWordsMatchExactly) {
    EXPECT_EQ(deepLinkRouteFromRaw("quickclean"), DeepLinkRoute::quickclean);
    EXPECT_EQ(deepLinkRouteFromRaw("Clean"), DeepLinkRoute::unrecognized);
    EXPECT_EQ(deepLinkRouteFromRaw(""), DeepLinkRoute::unrecognized);
    EXPECT_EQ(section(DeepLinkRoute::apps), SidebarSection::applications);
    EXPECT_EQ(section(DeepLinkRoute::aidata), SidebarSection::aiData);
    EXPECT_EQ(section(DeepLinkRoute::unrecognized), std::nullopt);
}

// Records what routing changes, in order, as the main view would see it.
class RecordingView {
public:
    DeepLinkTargets targets() {
        return {&context_, [this](bool on) { events.push_back(on ? "autoStart:on" : "autoStart:off"); },
                [this](SidebarSection s) { events.push_back("select:" + std::string(rawValue(s))); },
                [this] { events.push_back("quickClean"); }};
    }
    std::vector<std::string> events;
    QObject context_;
};

void drainPostedEvents() {
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::processEvents();
}

TEST(RouteDeepLinkTest, SelectsFirstAndActsAfterTheCurrentEvent) {
    struct Case {
        const char* url;
        std::vector<std::string> immediate;
        std::vector<std::string> afterwards;
    };
    const std::vector<Case> cases{
        {"novra://clean", {"autoStart:off", "select:clean"}, {}},
        {"novra://apps", {"autoStart:off", "select:applications"}, {}},
        {"novra://quickclean", {"autoStart:off", "select:clean"}, {"quickClean"}},
        {"novra://preview", {"autoStart:off", "select:clean"}, {"autoStart:on"}},
        {"novra://monitor", {}, {}},
        {"mailto:clean", {}, {}},
    };
    for (const auto& c : cases) {
        RecordingView view;
        routeDeepLink(c.url, view.targets());
        EXPECT_EQ(view.events, c.immediate) << c.url;
        drainPostedEvents();
        std::vector<std::string> all = c.immediate;
        all.insert(all.end(), c.afterwards.begin(), c.afterwards.end());
        EXPECT_EQ(view.events, all) << c.url;
    }
}

TEST(RouteDeepLinkTest, AnyLaterLinkLowersAPendingScanStartAndStepsKeepTheirOrder) {
    RecordingView view;
    routeDeepLink("novra://preview", view.targets());
    routeDeepLink("novra://quickclean", view.targets());
    routeDeepLink("novra://clean", view.targets());
    drainPostedEvents();
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"autoStart:off", "select:clean", "autoStart:off", "select:clean",
                                        "autoStart:off", "select:clean", "autoStart:on", "quickClean"}));
}

TEST(RouteDeepLinkTest, StepsOfAViewThatIsGoneAreDropped) {
    auto view = std::make_unique<RecordingView>();
    std::vector<std::string>* events = &view->events;
    bool quickCleanAfterClose = false;
    auto targets = view->targets();
    targets.requestQuickClean = [&] { quickCleanAfterClose = true; };
    routeDeepLink("novra://quickclean", targets);
    EXPECT_EQ(*events, (std::vector<std::string>{"autoStart:off", "select:clean"}));
    view.reset();
    drainPostedEvents();
    EXPECT_FALSE(quickCleanAfterClose);
}

}  // namespace
}  // namespace novra
