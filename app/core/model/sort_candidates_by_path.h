#pragma once
// The one order of leftover candidates, of removed and of uninstalled applications alike: by path as a
// file browser sorts names (case ignored, runs of digits by value), equal paths kept in the order given.

#include <vector>

#include "app/core/model/candidate.h"

namespace novra {

void sortCandidatesByPath(std::vector<Candidate>& candidates);

}  // namespace novra
