#pragma once
// `analyze-listing N`: times the disk analyzer's screen listing a folder of N files, from opening the
// folder to a sorted, painted list, and reports the longest single step of the main thread meanwhile, in
// wall time and in the processor time the thread used in it.

#include <string>
#include <vector>

namespace novra {

int runAnalyzeListingCommand(const std::vector<std::string>& arguments);

}  // namespace novra
