#pragma once
// The number of files this process may hold open at once.

#include <sys/resource.h>

namespace novra {

// Raises the soft limit on open descriptors to the hard limit, so that walks and deletions of very large
// or deep trees do not run out of descriptors before the system's real limit. Answers the soft limit in
// force afterwards (unchanged when it could not be raised).
rlim_t raiseOpenFileLimit();

}  // namespace novra
