#pragma once
// `novra-bench size-floor DIR [THREADS]`: the least a parallel walker must do to add up the allocated size
// of the regular files below DIR, as a yardstick for `novra-bench size`.

#include <string>
#include <vector>

namespace novra {

// `arguments` holds the folder and, optionally, the number of threads (default 8, 1 to 64). Walks the
// folder with that many threads sharing one stack of folders: each reads a folder with getdents64, asks
// every regular file for its blocks, link count and inode and every subfolder for its device (statx
// relative to the folder's descriptor). Counts what the sizer counts on a tree without media
// libraries or exclusions: regular files by allocated size, a file with several links once, nothing on
// another device. Prints {"bytes": N, "seconds": S, "threads": T}. Returns 0, 1 when DIR cannot be read,
// 2 on a usage error.
int runSizeFloorCommand(const std::vector<std::string>& arguments);

}  // namespace novra
