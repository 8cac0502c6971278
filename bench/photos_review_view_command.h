#pragma once
// `novra-bench photos-review-view [GROUPS]`: how long the Photos screen's review takes to show GROUPS
// generated duplicate groups of four photos each (5,000 when absent), and to scroll their list.

#include <string>
#include <vector>

namespace novra {

// Opens the Photos screen off screen, lets a stand-in analysis hand it the groups, then times the step from
// the analysis result to the painted review, and scrolls the list from top to bottom in 200 steps, painting
// each. Prints {"groups": N, "photos": P, "secondsToOpen": S, "secondsToScroll": T, "slowestStepSeconds": U};
// the targets are S under 1 s and U under 0.05 s. Returns 0, 1 when the review did not open, 2 on a usage
// error.
int runPhotosReviewViewCommand(const std::vector<std::string>& arguments);

}  // namespace novra
