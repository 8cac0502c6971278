#pragma once
// `novra-bench clean-review [COUNT]`: how long the Clean screen's model takes from the start of a scan
// to its review when the scanner streams COUNT findings (100,000 by default).

#include <string>
#include <vector>

namespace novra {

// Streams COUNT generated findings over 60 categories from a producer thread into the model, with finders
// that find nothing, and prints
// {"candidates": N, "groups": G, "changeSignals": K, "secondsToReview": S}: S is the wall time from
// startScan until the review is open and its groups are computed (the target is under 1 s for 100,000).
// Returns 0, 1 when the review did not open, 2 on a usage error.
int runCleanReviewCommand(const std::vector<std::string>& arguments);

}  // namespace novra
