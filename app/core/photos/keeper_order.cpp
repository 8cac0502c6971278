/*
 * Ranks two photos by a fixed ladder of criteria, where the first one on which they differ settles
 * the answer and the later ones are not reached. bestKeeperIndex runs that comparison in one pass
 * over a list, carrying the best index so far. The KeeperAmong argument switches the byte size
 * step on or off and changes nothing else. No state is kept between calls.
 */
#include "app/core/photos/keeper_order.h"

#include <cmath>
#include <limits>

namespace novra {

namespace {

// Malformed sizes must not overflow: the product saturates instead.
std::int64_t pixelArea(const PhotoSample& sample) {
    std::int64_t area = 0;
    if (!__builtin_mul_overflow(sample.pixelWidth, sample.pixelHeight, &area)) return area;
    // Two sides of 2^40 would give 2^80, so the area becomes the largest 64-bit value; it becomes
    // the smallest when just one side is negative.
    const bool negative = (sample.pixelWidth < 0) != (sample.pixelHeight < 0);
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// Compression noise raises the measured sharpness a little; a blurred copy loses much of it.
bool muchSharper(double a, double b) { return a > 2 * b || b > 2 * a; }

}  // namespace

bool isBetterKeeper(const PhotoSample& candidate, const PhotoSample& currentBest, KeeperAmong among) {
    if (candidate.isFavorite != currentBest.isFavorite) return candidate.isFavorite;

    const std::int64_t candidateArea = pixelArea(candidate);
    const std::int64_t bestArea = pixelArea(currentBest);
    if (candidateArea != bestArea) return candidateArea > bestArea;

    // With 281000 bytes at sharpness 40 against 80000 at 60, 60 is not above 2 * 40, so bytes
    // decide; at 81 the step is skipped. A sharpness that is not a number makes muchSharper false,
    // so bytes still decide.
    if (among == KeeperAmong::copies && candidate.byteSize > 0 && currentBest.byteSize > 0 &&
        candidate.byteSize != currentBest.byteSize &&
        !muchSharper(candidate.sharpness, currentBest.sharpness))
        return candidate.byteSize > currentBest.byteSize;

    if (std::isnan(candidate.sharpness) || std::isnan(currentBest.sharpness)) return false;
    if (candidate.sharpness != currentBest.sharpness) return candidate.sharpness > currentBest.sharpness;

    const float candidateScore = candidate.aestheticScore.value_or(-2.0f);
    const float bestScore = currentBest.aestheticScore.value_or(-2.0f);
    if (std::isnan(candidateScore) || std::isnan(bestScore)) return false;
    if (candidateScore != bestScore) return candidateScore > bestScore;

    // Two absent dates compare equal and fall through to the id.
    if (candidate.creationDate != currentBest.creationDate) {
        if (!candidate.creationDate) return false;
        if (!currentBest.creationDate) return true;
        return *candidate.creationDate < *currentBest.creationDate;
    }

    return candidate.id < currentBest.id;
}

std::size_t bestKeeperIndex(std::span<const PhotoSample> samples, KeeperAmong among) {
    std::size_t best = 0;
    // Only a strict win moves the index, so the earliest of equals stays.
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (isBetterKeeper(samples[i], samples[best], among)) best = i;
    return best;
}

}  // namespace novra
