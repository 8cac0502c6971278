#pragma once
// `novra-bench dupes DIR`: runs the duplicate finder once on DIR and prints
// {"groups": [[path, …], …], "seconds": S} with absolute paths, groups in the finder's order.

#include <string>
#include <vector>

namespace novra {

// `arguments` holds the folder alone. Returns the process exit status: 0 on success, 1 when the scan
// failed, 2 on a usage error.
int runDupesCommand(const std::vector<std::string>& arguments);

}  // namespace novra
