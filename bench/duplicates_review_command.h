#pragma once
// `novra-bench duplicates-review [COUNT]`: how long the Duplicates screen takes from a finished search of
// COUNT files (100,000 by default, in groups of two and three: 40,000 groups for 100,000 files) to its
// review with the list of groups, to plan the move again after a change of the keep strategy, and for a
// screen reader to read every row of the list (its element's role, name, description, states and actions).
// `novra-bench duplicates-review DIR [ROUNDS] [--accessibility-client]`: the duplicate finder alone on DIR
// (in a process of its own) and the screen in a window from Scan of DIR to its review with an enabled Move
// button, one warm run of each and then ROUNDS (5) rounds of one of each; prints every round's times and
// the machine's load on stderr, then the medians as one JSON line: wall and processor time, peak memory, the
// time the screen's own search took and what the screen added after it, the main thread's processor time
// and the load before and after. With --accessibility-client a client of the accessibility bus that reads
// what every event is about, as a screen reader does, listens from before the application starts (which
// then registers on the bus); it needs a session bus with the accessibility bus activatable and pyatspi.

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
