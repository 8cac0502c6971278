/*
 * Checks how a schedule is read from the preferences, written to them and used to foretell the
 * next run. The tests work on in-memory stores and a fixed point in time, so neither the real
 * clock nor the user's settings affect them.
 */
#include "app/shell/schedule/clean_schedule.h"

#include <gtest/gtest.h>

#include <chrono>

namespace novra {
namespace {

using namespace std::chrono_literals;

// A whole second, which a double holds exactly, so loaded dates can be compared for equality.
const Date kNow = dateFromSecondsSince1970(1'750'000'000.0);

TEST(CleanScheduleTest, LoadsWhatIsStoredAndTreatsForeignValuesAsOffOrNoLastRun) {
    struct Case {
        const char* name;
        std::optional<PreferenceValue> frequency;
        std::optional<PreferenceValue> lastRun;
        CleanSchedule expected;
    };
    // A foreign value resets only its own field: "hourly" reads as off but keeps the last run, and
    // a last run of -5 leaves the frequency daily.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, {CleanFrequency::off, std::nullopt}},
        {"daily with a last run", "daily", 1'750'000'000.0, {CleanFrequency::daily, kNow}},
        {"weekly with a whole-number last run", "weekly", 1'750'000'000, {CleanFrequency::weekly, kNow}},
        {"an unknown frequency", "hourly", 1'750'000'000.0, {CleanFrequency::off, kNow}},
        {"a frequency of another kind", true, std::nullopt, {CleanFrequency::off, std::nullopt}},
        {"a raw value in other letter case", "Daily", std::nullopt, {CleanFrequency::off, std::nullopt}},
        {"a last run of 0", "daily", 0.0, {CleanFrequency::daily, std::nullopt}},
        {"a negative last run", "daily", -5.0, {CleanFrequency::daily, std::nullopt}},
        {"a last run that is text", "daily", "yesterday", {CleanFrequency::daily, std::nullopt}},
        {"a last run beyond any date", "daily", 1e300, {CleanFrequency::daily, std::nullopt}},
    };
    for (const Case& c : cases) {
        // A new store for each case, so a key that a case leaves out is really missing.
        MemoryPreferenceStore defaults;
        if (c.frequency) defaults.set(CleanSchedule::kFrequencyKey, *c.frequency);
        if (c.lastRun) defaults.set(CleanSchedule::kLastRunKey, *c.lastRun);
        EXPECT_EQ(CleanSchedule::load(defaults), c.expected) << c.name;
    }
}

TEST(CleanScheduleTest, SavingWritesTheRawValueAndSecondsAndRemovesAMissingLastRun) {
    MemoryPreferenceStore defaults;
    CleanSchedule{CleanFrequency::daily, kNow + 250ms}.save(defaults);
    EXPECT_EQ(defaults.stringValue(CleanSchedule::kFrequencyKey), "daily");
    // Looks at the stored kind itself, because `doubleValue` would accept a whole number too, as
    // the weekly case above shows.
    ASSERT_TRUE(std::holds_alternative<double>(defaults.value(CleanSchedule::kLastRunKey)->value));
    EXPECT_DOUBLE_EQ(*defaults.doubleValue(CleanSchedule::kLastRunKey), 1'750'000'000.25);
    const CleanSchedule loaded = CleanSchedule::load(defaults);
    EXPECT_EQ(loaded.frequency, CleanFrequency::daily);
    // Near 1.75 billion seconds, neighbouring doubles lie about a quarter of a microsecond apart,
    // so fractions are compared with a tolerance.
    EXPECT_LT(std::chrono::abs(*loaded.lastRun - (kNow + 250ms)), 1us);

    // The same store still holds a last run, so this save has a key to remove.
    CleanSchedule{CleanFrequency::off, std::nullopt}.save(defaults);
    EXPECT_EQ(defaults.stringValue(CleanSchedule::kFrequencyKey), "off");
    EXPECT_EQ(defaults.value(CleanSchedule::kLastRunKey), std::nullopt);
}

TEST(CleanScheduleTest, NextRunDateFollowsTheLastRunAndThePeriod) {
    struct Case {
        const char* name;
        CleanSchedule schedule;
        std::optional<Date> expected;
    };
    // Five hours ago plus 24 gives 19 hours from now. A last run 2 hours ahead is ignored, giving
    // 24 hours and not 26.
    const Case cases[] = {
        {"off", {CleanFrequency::off, kNow - 48h}, std::nullopt},
        {"daily, no last run", {CleanFrequency::daily, std::nullopt}, kNow + 24h},
        {"daily, last run 2 hours ahead", {CleanFrequency::daily, kNow + 2h}, kNow + 24h},
        {"daily, last run 5 hours ago", {CleanFrequency::daily, kNow - 5h}, kNow + 19h},
        {"daily, exactly one day ago", {CleanFrequency::daily, kNow - 24h}, kNow},
        {"daily, three days ago", {CleanFrequency::daily, kNow - 72h}, kNow},
        {"weekly, one day ago", {CleanFrequency::weekly, kNow - 24h}, kNow + 6 * 24h},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.schedule.nextRunDate(kNow), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace novra
