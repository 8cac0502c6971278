#pragma once
// `novra-bench duplicates-review [COUNT]`: how long the Duplicates screen takes from a finished search of
// COUNT files (100,000 by default, in groups of two and three: 40,000 groups for 100,000 files) to its
// review with the list of groups, to plan the move again after a change of the keep strategy, and for a
// screen reader to read every row of the list (its element's role, name, description, states and actions).
// `novra-bench duplicates-review DIR`: the duplicate finder alone on DIR (in a child process), then the
// screen from Scan of DIR to its review with an enabled Move button, each in wall time, processor time and
// peak memory; the screen's line also gives the time its search took and the memory held before the scan.

#include <string>
#include <vector>

namespace novra {

// Prints {"files": N, "groups": G, "secondsToReview": S, "secondsToReplan": R, "secondsToRepaint": P,
// "accessibleRows": A, "secondsToReadAloud": W, "cpuSecondsToReadAloud": C} (C: the main thread's processor
// time of the walk); the targets are S under 1 s, R under 0.1 s and W under 1 s for the 37,925 rows of
// 27,090 files. Returns 0, 1 when the review did not open, 2 on a usage
// error.
int runDuplicatesReviewCommand(const std::vector<std::string>& arguments);

}  // namespace novra
