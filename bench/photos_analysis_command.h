#pragma once
// `novra-bench photos-analysis [COUNT] [--groups]`: the photo analysis of a generated Pictures folder of
// COUNT pictures (2,002 when absent), timed, with the precision and recall of its duplicates groups.

#include <string>
#include <vector>

namespace novra {

// The folder is /tmp/novra-bench-photos-COUNT, generated when absent: families of seven pictures, each a
// 1600 x 1200 scene saved as JPEG quality 92 with four copies of it (saved again at quality 55, at half
// size, blurred, and a byte-identical copy dated after every other picture), and two screenshots of one
// desktop that differ in their text and their panel width. A duplicates pair is right when both pictures
// are copies of one scene. Prints {"pictures": N, "listed": L, "listingSeconds": T, "analyzed": A, "seconds":
// S, "processorSeconds": P, "groups": G, "duplicatesGroups": D, "duplicatePairs": F, "rightPairs": R,
// "copyPairs": C, "precision": R/F, "recall": R/C, "screenshotsInDuplicates": W, "groupsDigest": "..."}; the
// digest names the groups (kind and members), so two runs that group alike print the same digest. With
// --groups, "groupList" follows: each group as [kind, file names in order]. Returns 0,
// 1 when the folder cannot be made, 2 on a usage error.
int runPhotosAnalysisCommand(const std::vector<std::string>& arguments);

}  // namespace novra
