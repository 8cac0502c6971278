#pragma once
// `analyze-listing N`: times the disk analyzer's screen listing a folder of N files, from opening the
// folder to a sorted, painted list, and reports the longest single step of the main thread meanwhile, in
// wall time and in the processor time the thread used in it.
// `analyze-home DIR`: measures the overview of DIR as the user's home folder (with DIR/Library inside it),
// then times opening DIR from the overview to its children's sorted, painted list, in wall time and in the
// processor time of every thread of the process.

#include <string>
#include <vector>

namespace novra {

int runAnalyzeListingCommand(const std::vector<std::string>& arguments);
int runAnalyzeHomeCommand(const std::vector<std::string>& arguments);

}  // namespace novra
