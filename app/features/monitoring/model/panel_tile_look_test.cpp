/*
 * Tables of inputs and expected results pin down the tint bounds, the bar's floor and clamping,
 * the spoken percentage and the length of the application list.
 */
#include "app/features/monitoring/model/panel_tile_look.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

TEST(PanelTileLookTest, TheTintFollowsTheReading) {
    struct Case {
        std::optional<double> percent;
        TileTint expected;
    };
    // The values sit on both sides of the two bounds, 69.9 and 70, then 89.9 and 90, so a change
    // from >= to > fails here.
    const Case cases[] = {
        {std::nullopt, TileTint::primary}, {0.0, TileTint::primary},  {69.9, TileTint::primary},
        {70.0, TileTint::warning},         {89.9, TileTint::warning}, {90.0, TileTint::danger},
        {100.0, TileTint::danger},
    };
    for (const Case& c : cases) EXPECT_EQ(tileTint(c.percent), c.expected) << c.percent.value_or(-1);
}

TEST(PanelTileLookTest, TheLevelBarShowsEvenASmallReading) {
    struct Case {
        double width, fraction, expected;
    };
    // Fraction 1.5 is cut to the full 100, and -1 counts as 0, which the floor lifts to 3.
    const Case cases[] = {
        {100, 0.001, 3}, {100, 0, 3}, {100, 0.5, 50}, {100, 1.5, 100}, {100, -1, 3}, {200, 0.25, 50},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(levelBarFillWidth(c.width, c.fraction), c.expected) << c.fraction;
}

TEST(PanelTileLookTest, AScreenReaderHearsTheRoundedPercentOrUnavailable) {
    EXPECT_EQ(tileAccessibleValue(0.4), localizedText("%lld percent", {std::int64_t{0}}));
    EXPECT_EQ(tileAccessibleValue(99.5), localizedText("%lld percent", {std::int64_t{100}}));
    // Looks for the digits themselves, because the comparison above would also hold if both texts
    // left the placeholder unfilled.
    EXPECT_TRUE(tileAccessibleValue(99.5).contains("100"));
    EXPECT_EQ(tileAccessibleValue(std::nullopt), localizedText("unavailable"));
    // NaN is a value, not an empty optional, yet must read as unavailable too.
    EXPECT_EQ(tileAccessibleValue(std::nan("")), localizedText("unavailable"));
}

TEST(PanelTileLookTest, ThePanelListsTheFirstFiveApplications) {
    std::vector<OpenAppInfo> eight;
    for (int index = 0; index < 8; ++index)
        eight.push_back({100 + index, "", std::string(1, static_cast<char>('A' + index)), false});
    const auto shown = panelApplications(eight);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.front().localizedName, "A");
    EXPECT_EQ(shown.back().localizedName, "E");
    // A list shorter than the limit comes back whole.
    EXPECT_EQ(panelApplications({eight[0]}).size(), 1u);
}

}  // namespace
}  // namespace novra
