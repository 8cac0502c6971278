#pragma once
// `novra-bench scan HOME`: the full cleanup-catalog scan of one home folder, timed.

namespace novra {

// `argv[0]` is the command name ("scan"), `argv[1]` the home folder. Prints
// {"candidates": N, "bytes": B, "protected": P, "seconds": S} on standard output: every candidate found,
// the sum of their known sizes, how many carry a protection reason, and the wall time of the scan.
// Returns 0, 1 when the catalog cannot be loaded, 2 on a usage error.
int runScanCommand(int argc, char** argv);

}  // namespace novra
