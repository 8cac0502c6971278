#pragma once
// The objects the application owns for the life of the process, built once at start-up in this order
// and handed by reference to the windows and screens that need them. There are no other globals.

#include <memory>
#include <string>

#include "app/core/history/history_container.h"
#include "app/core/language/localization_manager.h"
#include "app/shell/package_manager_updater.h"
#include "app/shell/quick_clean_request.h"
#include "app/shell/support/removal_runs.h"
#include "app/shell/updater_controller.h"
#include "platform/preferences/preference_store.h"

namespace novra {

class AppContext {
public:
    // `history` is created first of all at start-up (`openHistoryContainerOrExit`), so that a history
    // that cannot be created ends the process before anything else exists.
    AppContext(PreferenceStore& defaults, std::shared_ptr<HistoryContainer> history);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    PreferenceStore& defaults;
    LocalizationManager localization;
    std::shared_ptr<HistoryContainer> history;
    // Still to come with their layers, in this order: the scheduler, the dashboard model, the home and
    // Applications folder access, the granted-root store and the capability broker over those three.
    RemovalRuns removalRuns;
    // Until the shared maintenance model holds it.
    QuickCleanRequest quickCleanRequest;
    PackageManagerUpdater packageManagerUpdater;
    UpdaterController updater;
};

}  // namespace novra
