#pragma once
// `novra-bench scan HOME`: the full cleanup-catalog scan of one home folder, timed.

#include <string>
#include <vector>

namespace novra {

// `arguments` holds the home folder alone. Prints
// {"candidates": N, "bytes": B, "protected": P, "seconds": S} on standard output: every candidate found,
// the sum of their known sizes, how many carry a protection reason, and the wall time of the scan.
// Returns 0, 1 when the catalog cannot be loaded, 2 on a usage error.
int runScanCommand(const std::vector<std::string>& arguments);

}  // namespace novra
