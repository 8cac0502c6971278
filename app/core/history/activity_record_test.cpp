/*
 * Checks the two ways history values are made: an entry from a removal outcome, and a snapshot
 * from an entry. The first test runs a table of outcomes through one call and compares the entry's
 * fields. The second takes two snapshots of one entry and compares them with it and with each
 * other.
 */
#include "app/core/history/activity_record.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(ActivityRecordTest, FromOutcomeFillsOutcomeDetailModeAndSize) {
    struct Case {
        OperationOutcome outcome;
        RemovalMode mode;
        std::optional<std::int64_t> size;
        const char* expectedOutcome;
        std::optional<std::string> expectedDetail;
    };
    // An empty refusal or error text must stay present as "", while outcomes without text give no
    // detail at all. Size 0 is likewise kept apart from an absent size.
    const Case cases[] = {
        {OperationOutcome::trashed(), RemovalMode::trash, 4096, "trashed", std::nullopt},
        {OperationOutcome::removedPermanently(), RemovalMode::permanent, 0, "removedPermanently",
         std::nullopt},
        {OperationOutcome::skippedMissing(), RemovalMode::trash, std::nullopt, "skippedMissing",
         std::nullopt},
        {OperationOutcome::refusedProtected("Pasta do sistema protegida"), RemovalMode::trash, 512,
         "refusedProtected", "Pasta do sistema protegida"},
        {OperationOutcome::refusedProtected(""), RemovalMode::trash, std::nullopt, "refusedProtected", ""},
        {OperationOutcome::failed("Operation not permitted"), RemovalMode::permanent, 8, "failed",
         "Operation not permitted"},
        {OperationOutcome::failed(""), RemovalMode::permanent, std::nullopt, "failed", ""},
    };
    // The quarter second would show up a timestamp cut to whole seconds on its way into the entry.
    const Date when = dateFromSecondsSince1970(1'700'000'000.25);
    const Uuid session = Uuid::random();
    for (const Case& c : cases) {
        ActivityRecord record =
            ActivityRecord::fromOutcome(when, "/home/u/a b/c", c.mode, c.size, c.outcome, session);
        SCOPED_TRACE(c.expectedOutcome);
        EXPECT_EQ(record.outcome, c.expectedOutcome);
        EXPECT_EQ(record.detail, c.expectedDetail);
        EXPECT_EQ(record.mode, c.mode == RemovalMode::trash ? "trash" : "permanent");
        EXPECT_EQ(record.sizeInBytes, c.size);
        EXPECT_EQ(record.timestamp, when);
        EXPECT_EQ(record.path, "/home/u/a b/c");
        EXPECT_EQ(record.sessionID, session);
    }
}

TEST(ActivityRecordTest, EachSnapshotCopiesTheRecordUnderAFreshId) {
    ActivityRecord record = ActivityRecord::fromOutcome(Date{}, "/x", RemovalMode::trash, 1,
                                                        OperationOutcome::failed("busy"), Uuid::random());
    ActivityRecordSnapshot first = ActivityRecordSnapshot::of(record);
    ActivityRecordSnapshot second = ActivityRecordSnapshot::of(record);
    EXPECT_NE(first.id, second.id);
    for (const ActivityRecordSnapshot& snapshot : {first, second}) {
        // Turning the snapshot back into an entry lets one comparison cover the copied fields. The
        // original path is not passed on, which works because this entry was made without one.
        EXPECT_EQ((ActivityRecord{snapshot.timestamp, snapshot.path, snapshot.mode, snapshot.sizeInBytes,
                                  snapshot.outcome, snapshot.detail, snapshot.sessionID}),
                  record);
    }
}

}  // namespace
}  // namespace novra
