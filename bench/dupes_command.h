#pragma once
// `novra-bench dupes DIR`: runs the duplicate finder once on DIR and prints
// {"groups": [[path, …], …], "seconds": S} with absolute paths, groups in the finder's order.

namespace novra::bench {

// `argv[0]` is the command name ("dupes"), `argv[1]` the folder. Returns the process exit status:
// 0 on success, 1 when the scan failed, 2 on a usage error.
int runDupesCommand(int argc, char** argv);

}  // namespace novra::bench
