// The uninstall of one application by the coordinator: the checks that refuse the whole plan, then each
// candidate moved to the Trash only when it is one of the application's own files or places.
#include "app/core/removal/uninstall_execution.h"

#include <algorithm>

#include "app/core/removal/removal_run.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr std::string_view kInvalidIdentity = "system app or invalid identity";
constexpr std::string_view kInvalidTarget = "invalid uninstall target";
constexpr std::string_view kRunning = "the app is running; quit it before uninstalling";
constexpr std::string_view kNeedsTrash = "uninstalling requires recoverable removal (Trash)";
constexpr std::string_view kNotOwned = "item does not belong exactly to the selected app";

}  // namespace

DesktopRoots SafeActionCoordinator::desktopRoots() const {
    return config_.desktopRoots ? *config_.desktopRoots : DesktopRoots::fromEnvironment(config_.home);
}

SafeActionCoordinator::RunResults SafeActionCoordinator::uninstall(const UninstallPlan& plan,
                                                                   const ResultHandler& onResult,
                                                                   std::stop_token stop) {
    const std::string& identifier = plan.appBundleID;
    if (identifier.empty()) return refuseAll(plan.candidates, text(kInvalidIdentity), onResult);

    // The application as the desktop shows it now: one the user placed under the home, whose own files
    // include the one the plan names; or, for a plan that names none, one a package manager owns, of which
    // only its data in the home may go.
    const DesktopRoots roots = desktopRoots();
    const DesktopApplicationIndex index(roots);
    const DesktopApplication* application = index.byIdentifier(identifier);
    const std::string target = fs::standardizePath(plan.appBundleURL);
    const bool dataOnly = application != nullptr && !application->isRemovable() && plan.appBundleURL.empty();
    if (application == nullptr ||
        (!dataOnly && (!application->isRemovable() ||
                       std::none_of(application->ownFiles.begin(), application->ownFiles.end(),
                                    [&](const std::string& own) {
                                        return !target.empty() && fs::standardizePath(own) == target;
                                    })))) {
        return refuseAll(plan.candidates, text(kInvalidTarget), onResult);
    }
    if (config_.runningApplicationIds && config_.runningApplicationIds().contains(identifier)) {
        return refuseAll(plan.candidates, text(kRunning), onResult);
    }

    // One item at a time through a run of this configuration: its start record, its stop check before
    // each item and each item's record before the next.
    std::lock_guard lock(mutex_);
    RemovalRun removal(config_, std::move(stop));
    RunResults run;
    run.results = removal.handle(
        plan.candidates,
        [&](SafeActionCoordinator& coordinator, const Candidate& candidate) {
            if (candidate.removalMode != RemovalMode::trash)
                return OperationOutcome::refusedProtected(text(kNeedsTrash));
            if (!uninstall_rules::belongsToDesktopApplication(candidate.path, *application, index, roots))
                return OperationOutcome::refusedProtected(text(kNotOwned));
            return coordinator.remove(candidate, RemovalContext::uninstall, identifier);
        },
        {},
        [&onResult](const OperationResult& result) {
            if (onResult) onResult(result);
        });
    run.historyFailed = removal.historyFailed();
    return run;
}

}  // namespace novra
