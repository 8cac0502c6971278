/*
 * Checks the rounding as numbers first, then the texts built on it, for a present and an absent
 * reading.
 */
#include "app/features/monitoring/model/monitor_texts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

TEST(MonitorTextsTest, PercentagesRoundHalvesAwayFromZero) {
    struct Case {
        std::optional<double> percent;
        std::optional<long long> expected;
    };
    const Case cases[] = {
        {49.5, 50},
        {0.4, 0},
        {99.5, 100},
        {49.49, 49},
        {100.0, 100},
        {std::nullopt, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    // An absent input is printed as -1 when a case fails.
    for (const Case& c : cases) EXPECT_EQ(roundedPercent(c.percent), c.expected) << c.percent.value_or(-1);
}

TEST(MonitorTextsTest, AnAbsentReadingIsADashAndUnavailable) {
    EXPECT_EQ(percentReadingText(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(percentReadingAccessibleValue(std::nullopt), localizedText("Unavailable"));
    EXPECT_EQ(percentReadingText(49.5), localizedText("%lld%%", {std::int64_t{50}}));
    // The expectation above builds its value with localizedText too; this one checks the digits
    // independently of that call.
    EXPECT_TRUE(percentReadingText(49.5).contains("50"));
    EXPECT_EQ(percentReadingAccessibleValue(49.5), percentReadingText(49.5));
}

}  // namespace
}  // namespace novra
