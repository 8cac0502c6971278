#include "app/shell/deep_link_route.h"

#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/qt_wait.h"

namespace novra {

void PrintTo(const DeepLinkRoute& route, std::ostream* out) {
    *out << rawValue(route.section) << "/step " << static_cast<int>(route.step);
}

namespace {

// The routes by their words.
struct R {
    static constexpr DeepLinkRoute clean{SidebarSection::clean};
    static constexpr DeepLinkRoute quickclean{SidebarSection::clean, LinkStep::requestQuickClean};
    static constexpr DeepLinkRoute preview{SidebarSection::clean, LinkStep::startScan};
    static constexpr DeepLinkRoute duplicates{SidebarSection::duplicates};
    static constexpr DeepLinkRoute photos{SidebarSection::photos};
    static constexpr DeepLinkRoute aidata{SidebarSection::aiData};
    static constexpr DeepLinkRoute analyze{SidebarSection::analyze};
    static constexpr DeepLinkRoute apps{SidebarSection::applications};
    static constexpr std::nullopt_t unrecognized = std::nullopt;
};

struct ParseCase {
    const char* url;
    std::optional<DeepLinkRoute> expected;
};

TEST(DeepLinkRouteTest, ParsesTheSchemeAndHostOrTheTrimmedPath) {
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
    EXPECT_EQ(deepLinkRouteFromRaw("quickclean"), R::quickclean);
    EXPECT_EQ(deepLinkRouteFromRaw("Clean"), R::unrecognized);
    EXPECT_EQ(deepLinkRouteFromRaw(""), R::unrecognized);
    EXPECT_EQ(deepLinkRouteFromRaw("apps"), R::apps);
    EXPECT_EQ(deepLinkRouteFromRaw("aidata"), R::aidata);
}

// The words come from the section table; each names one route.
TEST(DeepLinkRouteTest, EveryWordOfTheSectionTableIsListedOnce) {
    std::vector<std::string_view> words = deepLinkWords();
    EXPECT_EQ(words.front(), "clean");
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string_view>{"aidata", "analyze", "apps", "clean", "duplicates",
                                                    "photos", "preview", "quickclean"}));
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
