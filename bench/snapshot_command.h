#pragma once
// `novra-bench snapshot [ROOT]`: the cost of one full sample of the machine, as the monitor takes it every
// second (a snapshot plus the top processes).

#include <string>
#include <vector>

namespace novra {

// Without arguments, samples a generated machine of 500 processes and 8 processors in a temporary
// folder; with ROOT, the proc/ and sys/ below it ("/" for this machine). Takes a baseline sample, then
// times 200 samples and prints
// {"processes": N, "samples": 200, "snapshotMs": A, "topProcessesMs": B, "sampleMs": A+B (medians)}.
// Returns 0, 1 when the generated machine cannot be written, 2 on a usage error.
int runSnapshotCommand(const std::vector<std::string>& arguments);

}  // namespace novra
