/*
 * Checks the choice of sound and the switch through the public functions, with a store in memory
 * and a player that records what it is asked to play. Each case starts with a fresh store and
 * player, so no case hears another's sounds. Comparing the whole recorded list also catches a
 * sound played twice.
 */
#include "app/access/feedback/feedback_sounds.h"

#include <gtest/gtest.h>

namespace novra {

// Stands outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup in
// the enum's namespace; failed comparisons then print the raw value.
void PrintTo(SystemSound sound, std::ostream* out) { *out << rawValue(sound); }

namespace {

using Kind = OperationOutcome::Kind;

// Only the outcome kind varies; the candidate's other fields are filler that outcomeSound never
// reads.
std::vector<OperationResult> resultsOf(const std::vector<Kind>& kinds) {
    std::vector<OperationResult> results;
    for (Kind kind : kinds) {
        Candidate candidate{
            Uuid::random(),     "/home/u/x",  1,           {}, {}, RiskLevel::low, false, false,
            RemovalMode::trash, std::nullopt, std::nullopt};
        results.push_back({candidate, OperationOutcome{kind, "why"}, Date{}});
    }
    return results;
}

TEST(FeedbackSoundsTest, OutcomeSoundRanksFailureAboveRefusalAboveSuccess) {
    const std::pair<std::vector<Kind>, SystemSound> cases[] = {
        {{}, SystemSound::succeeded},
        {{Kind::trashed, Kind::removedPermanently}, SystemSound::succeeded},
        {{Kind::skippedMissing, Kind::skippedMissing}, SystemSound::succeeded},
        {{Kind::trashed, Kind::refusedProtected}, SystemSound::partlyRefused},
        {{Kind::refusedProtected, Kind::refusedProtected, Kind::failed}, SystemSound::failed},
        {{Kind::failed, Kind::refusedProtected, Kind::trashed}, SystemSound::failed},
    };
    for (const auto& [kinds, sound] : cases) {
        SCOPED_TRACE(testing::Message() << kinds.size() << " results");
        MemoryPreferenceStore preferences;
        RecordingSoundPlayer player;
        playOutcomeSound(resultsOf(kinds), player, preferences);
        EXPECT_EQ(player.played, std::vector{sound});
    }
}

TEST(FeedbackSoundsTest, OnlyAStoredFalseSilencesEverySound) {
    // The text "false" and the number 0 are of another kind than a flag, so they count as absent
    // and the sound stays on.
    const std::pair<std::optional<PreferenceValue>, bool> cases[] = {
        {std::nullopt, true},
        {PreferenceValue(true), true},
        {PreferenceValue(false), false},
        {PreferenceValue("false"), true},
        {PreferenceValue(0), true},
    };
    for (const auto& [stored, enabled] : cases) {
        SCOPED_TRACE(enabled);
        MemoryPreferenceStore preferences;
        if (stored) preferences.set(kSoundEnabledKey, *stored);
        EXPECT_EQ(isSoundEnabled(preferences), enabled);

        RecordingSoundPlayer player;
        playOutcomeSound(resultsOf({Kind::failed}), player, preferences);
        // Covers the direct route too, since both must obey the switch.
        playFeedbackSound(SystemSound::started, player, preferences);
        const std::vector<SystemSound> expected =
            enabled ? std::vector{SystemSound::failed, SystemSound::started} : std::vector<SystemSound>{};
        EXPECT_EQ(player.played, expected);
    }
}

}  // namespace
}  // namespace novra
