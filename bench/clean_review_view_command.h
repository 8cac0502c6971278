#pragma once
// `novra-bench clean-review-view [COUNT]`: how long the Clean screen's review takes to show the list of
// every path for COUNT findings (100,000 by default), and to scroll through it; and the longest
// main-thread step while a scan of 10,000 findings arrives in a review on screen, its figures counting.

#include <string>
#include <vector>

namespace novra {

// First streams 10,000 generated findings into a review on screen and times every event the main thread
// handles until its moves have ended. Then opens the review of COUNT generated findings off screen,
// switches to the list of all paths and scrolls it from top to bottom in 200 steps, painting each.
// Prints {"rows": N, "secondsToOpen": S, "secondsToScroll": T, "slowestStepSeconds": U, "arrivingRows":
// A, "slowestArrivalStepSeconds": V}; the targets are S under 0.5 s, U and V under 1/60 s.
// Returns 0, 1 when the review did not open, 2 on a usage error.
int runCleanReviewViewCommand(const std::vector<std::string>& arguments);

}  // namespace novra
