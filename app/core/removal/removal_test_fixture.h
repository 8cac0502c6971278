#pragma once
// For the removal tests: a coordinator that works on a temporary home folder with its own Trash, no
// mount table (every path is on the home's volume), no running applications and English texts.

#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/core/removal/application_roots.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/core/removal/trash_providing.h"
#include "platform/trash/trash_folder.h"
#include "platform/trash/trash_mover.h"

namespace novra::test {

inline SafeActionCoordinator::Configuration coordinatorConfigurationIn(const std::string& home,
                                                                       const TrashFolder& trash,
                                                                       std::shared_ptr<DeletionLogging> log) {
    return {
        .policy = PathPolicy{{}, home, {}},
        .trash = std::make_shared<SystemTrashProvider>(TrashMover(trash, home + "/no-mountinfo", ::getuid())),
        .log = std::move(log),
        .allowedAppRoots = defaultAllowedAppRoots(home),
        .runningBundleIDs = [] { return std::set<std::string>{}; },
        .home = home,
        .homeTrash = trash,
        .localize = [](std::string_view english) { return std::string(english); },
    };
}

}  // namespace novra::test
