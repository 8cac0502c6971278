#include "app/ui/tasks/removal_flow.h"

#include "app/core/removal/removal_run.h"
#include "app/ui/text/localized_text.h"

namespace novra {

std::optional<QString> RemovalFlow::refusalWithoutHistory(const std::shared_ptr<ActivityStore>& store) const {
    if (store) return std::nullopt;
    services_.playSound(SystemSound::failed);
    return localizedText(kNoHistoryText);
}

QString RemovalFlow::notStarted() const {
    services_.playSound(SystemSound::failed);
    return localizedText(kRunNotStartedText);
}

std::optional<QString> RemovalFlow::ended(const std::vector<OperationResult>& results,
                                          bool historyFailed) const {
    services_.playOutcomeSound(results);
    if (!historyFailed) return std::nullopt;
    return historyStoppedText();
}

QString RemovalFlow::stoppedByHistory() const {
    services_.playSound(SystemSound::failed);
    return historyStoppedText();
}

QString RemovalFlow::historyStoppedText() { return localizedText(kHistoryStoppedText); }

}  // namespace novra
