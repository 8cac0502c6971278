#pragma once
// `novra-bench clean-scan HOME`: the Clean screen's whole scan of one home folder, from pressing Clean Up
// to its review: the catalog scan, the leftovers and installers, and the review's grouping.

#include <string>
#include <vector>

namespace novra {

// `arguments` holds the home folder alone. Runs the Clean screen's model with its live scanner and finders
// over HOME (the process's home folder is set to it) and prints
// {"candidates": N, "groups": G, "bytes": B, "selected": S, "protected": P, "review": "D",
//  "secondsToReview": T}: every finding, the review's groups, the findings' known bytes, how many are
// preselected and protected, a digest of the review (each group's rule and its items' paths, sizes and
// selection, in order) to tell two builds' reviews apart, and the wall time from the start of the scan
// until the review is open and its groups are computed. Returns 0, 1 when the review did not open, 2 on a
// usage error.
int runCleanScanCommand(const std::vector<std::string>& arguments);

}  // namespace novra
