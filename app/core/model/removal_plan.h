#pragma once
// A confirmed selection for one removal run, one application's uninstall plan, and why a removal is asked.

#include <string>
#include <vector>

#include "app/core/model/candidate.h"
#include "platform/time/date.h"

namespace novra {

struct CleanupPlan {
    Uuid id;
    Date createdAt;
    std::vector<Candidate> candidates;  // in the order they will be handled
    // What the run leaves in place whatever holds it: the scan's findings outside this plan (those the user
    // left unselected, and the protected ones). An item at or above one of these paths is refused whole.
    std::vector<std::string> keptPaths{};
};

struct UninstallPlan {
    Uuid id;
    Date createdAt;
    std::string appBundleID;
    std::string appBundleURL;           // path of the application bundle
    std::vector<Candidate> candidates;  // the bundle and its leftovers
};

// Sets how strict the remover's checks are; never stored. `selfUninstall` is Novra removing itself, the
// only removal that may take its own data.
enum class RemovalContext { cleanup, userSelection, uninstall, emptyTrash, selfUninstall };

}  // namespace novra
