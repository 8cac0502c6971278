/*
 * Forwards sound requests together with the shared player and preferences.
 */
#include "app/ui/tasks/screen_services.h"

#include "app/access/feedback/feedback_sounds.h"

namespace novra {

void ScreenServices::playSound(SystemSound sound) const { playFeedbackSound(sound, sounds, preferences); }

void ScreenServices::playOutcomeSound(const std::vector<OperationResult>& results) const {
    // Qualified because the plain name would find this member function first.
    novra::playOutcomeSound(results, sounds, preferences);
}

}  // namespace novra
