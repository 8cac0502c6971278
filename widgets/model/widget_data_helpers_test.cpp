/*
 * Checks the widgets' figure helpers against worked values. The history tests share a fixture that
 * fixes the time zone and a day in April, build points at local midnights and pass them through
 * the thirty-day window and the weekly change. The remaining tests need no fixture: where they use
 * a date, they count seconds from 2001. They cover category ranking, relative ages, the chart's
 * range and the capped byte sum.
 */
#include "widgets/model/widget_data_helpers.h"

#include <gtest/gtest.h>

#include <limits>

#include "widgets/model/widget_test_support.h"

namespace novra {
namespace {

using test::localDate;
using Point = WidgetFreeSpaceHistory::Point;

class WidgetHistoryTest : public ::testing::Test {
protected:
    // Declared first because members are built in order: the local dates below are worked out in
    // the zone that this sets.
    test::FixedWidgetZone zone_;
    WidgetCalendar calendar_ = WidgetCalendar::local();
    // Across the change to summer time (29 March 2026), so a day is not always 86,400 s.
    Date now_ = localDate(2026, 4, 10, 15, 30);
    // Counts from midnight of the fixture's day, not from now_, so daysAgo(30) falls exactly on
    // the edge of a thirty-day window.
    Date daysAgo(int days) { return *calendar_.addingDays(localDate(2026, 4, 10), -days); }
};

TEST_F(WidgetHistoryTest, TrendWindowKeepsTheDayThirtyDaysBeforeTodayAndDropsTheDayBefore) {
    const FreeSpacePoints points = {{daysAgo(31), 1}, {daysAgo(30), 2}, {daysAgo(2), 3}, {daysAgo(0), 4}};
    // Taking 30 × 86,400 s from local midnight would give 23:00 on 10 March, since 29 March lasted
    // 23 hours; counting calendar days gives midnight on 11 March.
    const FreeSpacePoints kept = pointsForLastDays(points, 30, now_, calendar_);
    EXPECT_EQ(kept, (FreeSpacePoints{points[1], points[2], points[3]}));
    EXPECT_EQ(localDate(2026, 3, 11), daysAgo(30));
}

TEST_F(WidgetHistoryTest, WeeklyChange) {
    struct Case {
        const char* name;
        FreeSpacePoints points;
        std::optional<std::int64_t> change;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The seven-day window opens at midnight on 3 April. With points 8, 3 and 0 days old the
    // oldest falls outside, so the change is 40 − 100 = −60.
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"one day inside the window", {{daysAgo(9), 50}, {daysAgo(0), 70}}, std::nullopt},
        {"8, 3 and 0 days old: the 3-day-old point against today's",
         {{daysAgo(8), 10}, {daysAgo(3), 100}, {daysAgo(0), 40}},
         -60},
        {"seven days old is inside", {{daysAgo(7), 10}, {daysAgo(1), 25}}, 15},
        {"nothing inside", {{daysAgo(12), 10}, {daysAgo(9), 25}}, std::nullopt},
        {"saturates", {{daysAgo(2), 0}, {daysAgo(0), max}}, max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeOverDays(c.points, 7, now_, calendar_), c.change);
    }
}

TEST_F(WidgetHistoryTest, ACalendarThatCannotTellTheDayKeepsEveryPointAndGivesNoChange) {
    // The first function, which finds the start of a day, gives none here; the second still adds
    // days.
    const WidgetCalendar broken{[](Date) { return std::optional<Date>(); }, localAddingDays};
    const FreeSpacePoints points = {{daysAgo(40), 1}, {daysAgo(0), 2}};
    EXPECT_EQ(pointsForLastDays(points, 30, now_, broken), points);
    EXPECT_EQ(changeOverDays(points, 7, now_, broken), std::nullopt);
}

WidgetFacts::CategoryFact fact(WidgetFacts::Category category, std::int64_t bytes, Date measuredAt) {
    return {category, bytes, std::nullopt, std::nullopt, false, measuredAt};
}

TEST(WidgetRankingTest, LargestFreshFirstWithTiesInStoredOrder) {
    using C = WidgetFacts::Category;
    const Date now = dateFromSecondsSince2001(800'000'000);
    const std::int64_t GB = 1'000'000'000;
    WidgetFacts facts;
    facts.categories = {fact(C::clean, 5 * GB, now), fact(C::duplicates, 9 * GB, now),
                        fact(C::photos, 0, now), fact(C::aiData, 9 * GB, now)};

    // Duplicates and AI data tie at 9 GB, so their order here shows that ranking keeps the stored
    // one; 5 GB comes third.
    const auto ranked = rankedCategories(facts, 3, now);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].category, C::duplicates);
    EXPECT_EQ(ranked[1].category, C::aiData);
    EXPECT_EQ(ranked[2].category, C::clean);
    EXPECT_TRUE(rankedCategories(facts, 0, now).empty());
}

TEST(WidgetRankingTest, AFactOlderThanSevenDaysIsDroppedAndAFutureOneKept) {
    using C = WidgetFacts::Category;
    const Date now = dateFromSecondsSince2001(800'000'000);
    // The limit is inclusive: exactly 604,800 s is kept and one second more is dropped. The
    // negative age lies an hour in the future.
    const struct {
        double ageSeconds;
        bool kept;
    } cases[] = {{604'800, true}, {604'801, false}, {-3'600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ageSeconds);
        WidgetFacts facts;
        facts.categories = {fact(C::clean, 1, dateFromSecondsSince2001(800'000'000 - c.ageSeconds))};
        EXPECT_EQ(rankedCategories(facts, 3, now).size(), c.kept ? 1u : 0u);
    }
}

TEST(WidgetRelativeAgeTest, RecentAndFutureDatesReadAsOneMinuteAgo) {
    const Date now = dateFromSecondsSince2001(800'000'000);
    const std::string oneMinute = relativeAgeText(now - std::chrono::seconds(60), now, "en");
    EXPECT_EQ(oneMinute, "1 minute ago");
    EXPECT_EQ(relativeAgeText(now - std::chrono::seconds(10), now, "en"), oneMinute);
    EXPECT_EQ(relativeAgeText(now + std::chrono::hours(5), now, "en"), oneMinute);
    EXPECT_EQ(relativeAgeText(now - std::chrono::hours(3), now, "en"), "3 hours ago");
    EXPECT_EQ(relativeAgeText(now - std::chrono::hours(49), now, "en"), "2 days ago");
    EXPECT_EQ(relativeAgeText(now - std::chrono::hours(3), now, "de"), "vor 3 Stunden");
    // The farthest a document can hold still gives a text.
    EXPECT_FALSE(relativeAgeText(dateFromSecondsSince2001(-8e9), now, "en").empty());
}

TEST(WidgetTrendDomainTest, PadsByAQuarterOrOneGigabyteAndNeverGoesBelowZero) {
    const Date day = dateFromSecondsSince2001(0);
    // Padding is the larger of a quarter of the span and 1 GB: 10 to 50 GB gets 10 GB each way,
    // while 1 to 1.2 GB gets 1 GB, as a quarter of its span is just 0.05 GB.
    const struct {
        FreeSpacePoints points;
        TrendDomain domain;
    } cases[] = {
        {{}, {0, 1}},
        {{{day, 5'000'000'000}}, {4e9, 6e9}},
        {{{day, 10'000'000'000}, {day, 50'000'000'000}}, {0, 60e9}},
        {{{day, 100'000'000'000}, {day, 104'000'000'000}}, {99e9, 105e9}},
        {{{day, 1'000'000'000}, {day, 1'200'000'000}}, {0, 2.2e9}},
    };
    for (const auto& c : cases) {
        const TrendDomain domain = freeTrendDomain(c.points);
        EXPECT_DOUBLE_EQ(domain.lower, c.domain.lower);
        EXPECT_DOUBLE_EQ(domain.upper, c.domain.upper);
    }
}

TEST(WidgetByteSumTest, SaturatesInsteadOfOverflowing) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(saturatingByteSum(2, 3), 5);
    EXPECT_EQ(saturatingByteSum(max, 1), max);
    EXPECT_EQ(saturatingByteSum(max, max), max);
}

}  // namespace
}  // namespace novra
