#pragma once
// Which photo of a group stays when the others are removed.

#include <span>

#include "app/core/photos/photo_sample.h"

namespace novra {

// True when `candidate` is strictly better to keep than `currentBest` at the first criterion on which the
// two differ: favourite, larger pixel area, higher sharpness, higher aesthetics score (absent = -2), earlier
// creation date (absent = distant future), smaller id. A sharpness or score that is not a number ends the
// comparison in favour of `currentBest`; a complete tie keeps `currentBest`.
bool isBetterKeeper(const PhotoSample& candidate, const PhotoSample& currentBest);

// Index of the best sample: starts with the first and replaces it with every later one that beats it.
// `samples` must not be empty.
std::size_t bestKeeperIndex(std::span<const PhotoSample> samples);

}  // namespace novra
