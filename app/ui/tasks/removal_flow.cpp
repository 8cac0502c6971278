/*
 * Decides what the user hears and reads when a removal is refused, fails to start or ends. Sounds
 * go through the screen services, and the texts are returned for the caller to show.
 */
#include "app/ui/tasks/removal_flow.h"

#include "app/core/removal/removal_run.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr const char* kAnotherRunText =
    "Another removal is still running. Nothing was removed; try again once it has finished.";

}  // namespace

std::optional<QString> RemovalFlow::refusalWithoutHistory(const std::shared_ptr<ActivityStore>& store) const {
    if (store && services_.removalRuns.mayBegin()) return std::nullopt;
    services_.playSound(SystemSound::failed);
    // A missing store is named first, even if another removal is running as well.
    return store ? anotherRunText() : localizedText(kNoHistoryText);
}

QString RemovalFlow::notStarted() const {
    services_.playSound(SystemSound::failed);
    // One refused start pays for one telling: with a count of 1, this call names the other removal
    // and the next gives the general text.
    if (refusedStarts_ > 0) {
        --refusedStarts_;
        return anotherRunText();
    }
    return localizedText(kRunNotStartedText);
}

std::optional<QString> RemovalFlow::ended(const std::vector<OperationResult>& results,
                                          bool historyFailed) const {
    // The sound follows the items alone, so a run stopped by the history can still sound
    // successful.
    services_.playOutcomeSound(results);
    if (!historyFailed) return std::nullopt;
    return historyStoppedText();
}

QString RemovalFlow::stoppedByHistory() const {
    services_.playSound(SystemSound::failed);
    return historyStoppedText();
}

QString RemovalFlow::historyStoppedText() { return localizedText(kHistoryStoppedText); }

QString RemovalFlow::anotherRunText() { return localizedText(kAnotherRunText); }

}  // namespace novra
