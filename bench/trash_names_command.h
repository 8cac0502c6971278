#pragma once
// `novra-bench trash-same-names [COUNT]`: the cost of moving many folders of one name to the Trash (as a
// cleanup of build folders does) against as many folders of different names.

#include <string>
#include <vector>

namespace novra {

// Builds, in a temporary folder under /tmp, COUNT folders (default 3000) all called "node_modules" (each
// in a parent of its own) and COUNT folders of different names, each holding one small file, and two
// empty Trash folders beside them. Moves each set with one mover, as one removal run does, into its own
// Trash and prints
// {"count": N, "sameNamesSeconds": S, "differentNamesSeconds": D, "ratio": S/D}.
// The real Trash is never touched. Returns 0, 1 when a folder cannot be written or an item is not moved,
// 2 on a usage error.
int runTrashSameNamesCommand(const std::vector<std::string>& arguments);

}  // namespace novra
