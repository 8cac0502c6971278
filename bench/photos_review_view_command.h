#pragma once
// `novra-bench photos-review-view [GROUPS]`: how long the Photos screen's review takes to show GROUPS
// generated duplicate groups of four photos each (5,000 when absent), and to scroll their list; and how
// long the longest main-thread step is while the screen changes, moving, to a review of 5,000 photo tiles.

#include <string>
#include <vector>

namespace novra {

// Opens the Photos screen off screen, lets a stand-in analysis hand it the groups, then times the step from
// the analysis result to the painted review, and scrolls the list from top to bottom in 200 steps, painting
// each. Then, with motion on, presses "Analyze Photos" on a second screen whose analysis finds 5,000 photos
// and measures the time between two turns of the event loop until the review stands and its move is drawn;
// then the same once more from the review's "Analyze Again". Prints {"groups": N, "photos": P,
// "secondsToOpen": S, "secondsToScroll": T, "slowestStepSeconds": U, "phaseChangeTiles": 5000,
// "phaseChangeMoved": M, "phaseChangeLongestStepSeconds": V, "phaseChangeAgainLongestStepSeconds": W}; the
// targets are S under 1 s, U under 0.05 s, V and W under 0.016 s (M says whether the changes were drawn
// moving; V includes what the process does the first time it draws those pages). Returns 0, 1 when the
// review did not open, 2 on a usage error.
int runPhotosReviewViewCommand(const std::vector<std::string>& arguments);

}  // namespace novra
