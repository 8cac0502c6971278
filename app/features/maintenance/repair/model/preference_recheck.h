#pragma once
// The check a preference repair makes just before moving a file the scan found broken: the file must
// still be there as a regular file (not a link, not anything else) and still be empty or still fail to
// parse. A file the owner mended in the meantime, or one that changed kind, is left alone.

#include "app/core/model/candidate.h"

namespace novra {

bool isStillBrokenPreference(const Candidate& candidate);

}  // namespace novra
