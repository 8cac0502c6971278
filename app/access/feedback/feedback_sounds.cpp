/*
 * Reduces a batch of removal results to one sound and plays it through the caller's player, asking
 * the stored switch just before each play.
 */
#include "app/access/feedback/feedback_sounds.h"

namespace novra {

bool isSoundEnabled(const PreferenceStore& preferences) {
    return preferences.boolValue(kSoundEnabledKey).value_or(true);
}

SystemSound outcomeSound(const std::vector<OperationResult>& results) {
    // Both flags are gathered over the whole list before choosing, so order is irrelevant: a
    // refusal followed by a failure still gives the failure sound.
    bool failed = false, refused = false;
    for (const auto& result : results) {
        failed = failed || result.outcome.kind == OperationOutcome::Kind::failed;
        refused = refused || result.outcome.kind == OperationOutcome::Kind::refusedProtected;
    }
    if (failed) return SystemSound::failed;
    if (refused) return SystemSound::partlyRefused;
    return SystemSound::succeeded;
}

void playOutcomeSound(const std::vector<OperationResult>& results, SoundPlayer& player,
                      const PreferenceStore& preferences) {
    playFeedbackSound(outcomeSound(results), player, preferences);
}

void playFeedbackSound(SystemSound sound, SoundPlayer& player, const PreferenceStore& preferences) {
    if (isSoundEnabled(preferences)) player.play(sound);
}

}  // namespace novra
