/*
 * Checks how stored values map to a status and that the user's answer outlives the object that
 * asked for it. Each case gets a fresh in-memory store, so no answer leaks into the next.
 */
#include "platform/photos/photo_library_access.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

using Status = PhotoLibraryAccess::Status;

TEST(PhotoLibraryAccessTest, StoredAnswerMapsToStatus) {
    struct Case {
        std::optional<PreferenceValue> stored;
        Status expected;
    };
    // Matching is exact, so "Authorized" with a capital is a refusal. Values of another kind are
    // refusals as well, not a missing answer, and so would not lead to a new question.
    const Case cases[] = {
        {std::nullopt, Status::notDetermined},
        {PreferenceValue("notDetermined"), Status::notDetermined},
        {PreferenceValue("restricted"), Status::denied},
        {PreferenceValue("denied"), Status::denied},
        {PreferenceValue("authorized"), Status::authorized},
        {PreferenceValue("limited"), Status::limited},
        {PreferenceValue("Authorized"), Status::denied},
        {PreferenceValue(""), Status::denied},
        {PreferenceValue(true), Status::denied},
        {PreferenceValue(1), Status::denied},
    };
    for (const Case& c : cases) {
        MemoryPreferenceStore preferences;
        if (c.stored) preferences.set(PhotoLibraryAccess::kPreferenceKey, *c.stored);
        EXPECT_EQ(PhotoLibraryAccess(preferences).currentStatus(), c.expected)
            << (c.stored ? ::testing::PrintToString(c.stored->value) : "absent");
    }
}

TEST(PhotoLibraryAccessTest, AsksOnlyWhileNotDeterminedAndKeepsTheAnswer) {
    for (bool agrees : {true, false}) {
        MemoryPreferenceStore preferences;
        PhotoLibraryAccess access(preferences);
        int questions = 0;
        const auto askUser = [&] {
            ++questions;
            return agrees;
        };
        const Status expected = agrees ? Status::authorized : Status::denied;
        EXPECT_EQ(access.requestAuthorization(askUser), expected);
        // The second request must be answered from the store, which the count of questions
        // confirms.
        EXPECT_EQ(access.requestAuthorization(askUser), expected);
        EXPECT_EQ(questions, 1);
        // A new object over the same store shows that the answer is kept there.
        EXPECT_EQ(PhotoLibraryAccess(preferences).currentStatus(), expected);
        EXPECT_EQ(preferences.stringValue(PhotoLibraryAccess::kPreferenceKey),
                  agrees ? "authorized" : "denied");
    }
    MemoryPreferenceStore limited;
    limited.set(PhotoLibraryAccess::kPreferenceKey, "limited");
    // The callback would refuse, so getting limited back shows that its answer was not used.
    EXPECT_EQ(PhotoLibraryAccess(limited).requestAuthorization([] { return false; }), Status::limited);
}

}  // namespace
}  // namespace novra
