#pragma once
// `analyze-listing N`: times the disk analyzer's screen listing a folder of N files, from opening the
// folder to a sorted, painted list, and reports the longest single step of the main thread meanwhile, in
// wall time and in the processor time the thread used in it.
// `analyze-home DIR [ROUNDS] [--accessibility-client]`: measures the overview of DIR as the user's home
// folder (with DIR/Library inside it), times opening DIR from the overview to its children's sorted, painted
// list, then opens its largest folder (every size in it known from the overview's walk) and goes back ROUNDS
// times (default 5), each opening timed to its first rows painted and to every child listed in order and
// painted; reports the median in wall time, in the main thread's processor time and in every thread's,
// whether an assistive technology bridge was active, and the machine's load averages before and after. With
// --accessibility-client a client that reads what every event is about, as a screen reader does, listens
// on the accessibility bus from before the application starts (AccessibilityClient).

#include <string>
#include <vector>

namespace novra {

int runAnalyzeListingCommand(const std::vector<std::string>& arguments);
int runAnalyzeHomeCommand(const std::vector<std::string>& arguments);

}  // namespace novra
