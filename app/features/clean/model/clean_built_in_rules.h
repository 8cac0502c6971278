#pragma once
// The categories of the Clean scan that do not come from the catalog: leftovers of removed applications,
// orphaned launch agents and installers. The review shows their titles and reasons like a catalog rule's.

#include <vector>

#include "app/core/catalog/clean_rule.h"
#include "app/core/model/candidate.h"
#include "app/engines/installers/installer_finder.h"

namespace novra {

// "orphans.appdata" and "orphans.launchagent", in that order, in the interface language of this moment
// (each scan asks again, so a language chosen since is followed).
std::vector<CleanRule> leftoverRules();
// "installers", in the interface language of this moment.
CleanRule installerRule();

// The Clean candidate of one installer found: moderate risk, to the Trash, never rebuilt, with the identity
// of the file now. Reads the file's entry, so call it off the main thread.
Candidate installerCandidate(const InstallerFile& file);

}  // namespace novra
