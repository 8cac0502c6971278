#pragma once
// What the models of the scan, review and move screens share with the application: the standard
// preferences, the widget documents, the feedback sounds and the registry of removal runs. The shell builds
// it once and hands the same one to every screen; what only one screen needs stays in that screen's own
// context. Every reference must outlive the models.

#include <vector>

#include "app/core/model/operation_outcome.h"
#include "platform/desktop/sound_player.h"

namespace novra {

class PreferenceStore;
class RemovalRunRegistry;
class WidgetSnapshotStore;

struct ScreenServices {
    // The standard suite: the sound switch, the protected exceptions, the screens' remembered answers.
    PreferenceStore& preferences;
    WidgetSnapshotStore& widgets;
    SoundPlayer& sounds;
    RemovalRunRegistry& removalRuns;

    // Plays `sound` when the user's sound switch is on: the one way a screen's model plays one.
    void playSound(SystemSound sound) const;
    // Plays the sound that tells how a removal run went (see outcomeSound) when the switch is on.
    void playOutcomeSound(const std::vector<OperationResult>& results) const;
};

}  // namespace novra
