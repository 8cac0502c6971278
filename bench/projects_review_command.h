#pragma once
// `novra-bench projects-review [COUNT]`: how long the Projects screen takes from the end of a search of
// COUNT artifacts (10,000 by default) to its sorted list, and how long Select All takes to reach the
// selection summary.

#include <string>
#include <vector>

namespace novra {

// Shows the Projects screen off screen over a search that hands back COUNT generated artifacts of mixed
// sizes in two roots, scans, and times from the scan to the shown list, then Select All until the summary
// shows the new selection, and until the window is painted again. Prints {"rows": N, "secondsToList": S,
// "secondsToSelectAll": T, "secondsToSelectAllPainted": P}; the targets are S under 1 s and T under 0.05 s.
// Returns 0, 1 when the list did not show, 2 on a usage error.
int runProjectsReviewCommand(const std::vector<std::string>& arguments);

}  // namespace novra
