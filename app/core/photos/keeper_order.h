#pragma once
// Which photo of a group stays when the others are removed.

#include <span>

#include "app/core/photos/photo_sample.h"

namespace novra {

// Whether the samples compared are copies of one picture (a duplicates group) or merely alike.
enum class KeeperAmong { copies, lookalikes };

// True when `candidate` is strictly better to keep than `currentBest` at the first criterion on which the
// two differ: favourite, larger pixel area, among copies more bytes (at equal area: more bytes per pixel,
// so the less compressed copy; unknown sizes do not count, nor do bytes when one copy is more than twice
// as sharp as the other: that one is not compressed but blurred), higher sharpness, higher aesthetics
// score (absent = -2), earlier creation date (absent = distant future), smaller id. A sharpness or score
// that is not a number ends the comparison in favour of `currentBest`; a complete tie keeps `currentBest`.
// Sharpness alone would keep the more compressed copy of a picture: compression noise raises it.
bool isBetterKeeper(const PhotoSample& candidate, const PhotoSample& currentBest, KeeperAmong among);

// Index of the best sample: starts with the first and replaces it with every later one that beats it.
// `samples` must not be empty.
std::size_t bestKeeperIndex(std::span<const PhotoSample> samples, KeeperAmong among);

}  // namespace novra
