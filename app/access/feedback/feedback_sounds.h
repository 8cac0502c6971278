#pragma once
// The user's switch for feedback sounds and the one rule that turns the outcome of a removal into a
// sound. Every place that plays a sound goes through here, so the switch silences all of them.

#include <vector>

#include "app/core/model/operation_outcome.h"
#include "platform/desktop/sound_player.h"
#include "platform/preferences/preference_store.h"

namespace novra {

// A flag in the standard preferences, written by the settings window.
inline constexpr char kSoundEnabledKey[] = "com.novra.soundEnabled";

// The stored flag; on when it is absent or holds a value of another kind.
bool isSoundEnabled(const PreferenceStore& preferences = standardPreferences());

// Basso when any item failed, else Funk when any was refused, else Glass (also for no items).
SystemSound outcomeSound(const std::vector<OperationResult>& results);

// Plays outcomeSound(results) once when sounds are on; nothing otherwise.
void playOutcomeSound(const std::vector<OperationResult>& results, SoundPlayer& player,
                      const PreferenceStore& preferences = standardPreferences());

// Plays one sound when sounds are on; nothing otherwise.
void playFeedbackSound(SystemSound sound, SoundPlayer& player,
                       const PreferenceStore& preferences = standardPreferences());

}  // namespace novra
