/*
 * Drives the review rule with a settable clock and a store in memory, so days pass without
 * waiting. Some tests go through succeedAt, which counts a success and reports the change as a
 * screen would. Others call recordSuccess alone to build up a due state, then trigger valueChanged
 * by hand to see which change leads to a request.
 */
#include "app/access/feedback/requests_review_after_success.h"

#include <gtest/gtest.h>

#include <limits>

namespace novra {
namespace {

using namespace std::chrono;
using Review = RequestsReviewAfterSuccess;

const Date kStart = Date(seconds(1'700'000'000));

// The review keeps a reference to the store and its clock reads `now` through `this`, so both are
// declared before it and outlive it.
struct ReviewFixture : testing::Test {
    MemoryPreferenceStore preferences;
    Date now = kStart;
    Review review{preferences, std::string("2.0"), [this] { return now; }};

    // A successful cleanup at `when`, as the screens report it.
    void succeedAt(Date when) {
        // The clock moves first because valueChanged reads it, while recordSuccess uses only the
        // date passed in.
        now = when;
        Review::recordSuccess(preferences, when);
        review.valueChanged(true);
    }
};

using RequestsReviewAfterSuccessTest = ReviewFixture;

TEST_F(RequestsReviewAfterSuccessTest, CountsSuccessesFromTheFirstOne) {
    Review::recordSuccess(preferences, kStart);
    Review::recordSuccess(preferences, kStart + days(1));
    EXPECT_EQ(preferences.doubleValue(Review::kFirstUseAtKey), 1'700'000'000.0);
    EXPECT_EQ(preferences.integerValue(Review::kSuccessCountKey), 2);

    preferences.set(Review::kFirstUseAtKey, 0.0);  // 0 means none counted yet
    Review::recordSuccess(preferences, kStart + days(2));
    EXPECT_EQ(preferences.doubleValue(Review::kFirstUseAtKey), 1'700'000'000.0 + 2 * 86400);

    // One more success at the maximum must leave the count there instead of wrapping to a negative
    // number, which would fail the minimum.
    preferences.set(Review::kSuccessCountKey, std::numeric_limits<std::int64_t>::max());
    Review::recordSuccess(preferences, kStart);
    EXPECT_EQ(preferences.integerValue(Review::kSuccessCountKey), std::numeric_limits<std::int64_t>::max());
}

TEST_F(RequestsReviewAfterSuccessTest, ThreeQuickSuccessesWaitThreeDaysFromTheFirst) {
    succeedAt(kStart);
    succeedAt(kStart + minutes(20));
    succeedAt(kStart + minutes(40));
    // The fourth success is one second short of three days, so the count is already sufficient and
    // only the waiting time holds the request back.
    succeedAt(kStart + days(3) - seconds(1));
    EXPECT_EQ(review.requestCount(), 0);

    succeedAt(kStart + days(3));
    EXPECT_EQ(review.requestCount(), 1);
    EXPECT_EQ(preferences.stringValue(Review::kLastAskedVersionKey), "2.0");

    succeedAt(kStart + days(30));  // at most once per version
    EXPECT_EQ(review.requestCount(), 1);
}

TEST_F(RequestsReviewAfterSuccessTest, TwoSuccessesOverTenDaysWaitForTheThird) {
    succeedAt(kStart);
    succeedAt(kStart + days(10));
    EXPECT_EQ(review.requestCount(), 0);
    // Here the wait is long over and the count of 2 was what blocked; the third success lifts it.
    succeedAt(kStart + days(10) + hours(1));
    EXPECT_EQ(review.requestCount(), 1);
}

TEST_F(RequestsReviewAfterSuccessTest, OnlyASuccessfulChangeAsks) {
    // Counting alone never asks; the state becomes due once the clock moves, and the request still
    // needs a change that means success.
    for (int i = 0; i < 3; ++i) Review::recordSuccess(preferences, kStart);
    now = kStart + days(5);
    review.valueChanged(false);
    EXPECT_EQ(review.requestCount(), 0);
    EXPECT_EQ(preferences.stringValue(Review::kLastAskedVersionKey), std::nullopt);
    review.valueChanged(true);
    EXPECT_EQ(review.requestCount(), 1);
}

TEST_F(RequestsReviewAfterSuccessTest, ANewVersionMayAskAgain) {
    for (int i = 0; i < 3; ++i) Review::recordSuccess(preferences, kStart);
    preferences.set(Review::kLastAskedVersionKey, "2.0");
    now = kStart + days(5);
    review.valueChanged(true);
    EXPECT_EQ(review.requestCount(), 0);

    // Shares the store with the fixture's review, so the earlier successes still count and only
    // the differing version makes it due.
    Review updated(preferences, std::string("2.1"), [this] { return now; });
    updated.valueChanged(true);
    EXPECT_EQ(updated.requestCount(), 1);

    // Without a version string the version is "0": asked once, then not again until one is present.
    Review unversioned(preferences, std::nullopt, [this] { return now; });
    unversioned.valueChanged(true);
    unversioned.valueChanged(true);
    EXPECT_EQ(unversioned.version(), "0");
    EXPECT_EQ(unversioned.requestCount(), 1);
    EXPECT_EQ(preferences.stringValue(Review::kLastAskedVersionKey), "0");
}

}  // namespace
}  // namespace novra
