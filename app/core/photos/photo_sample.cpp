/*
 * Makes photo samples and edges usable as hash keys by chaining their fields through one Hasher in
 * a fixed order.
 */
#include "app/core/photos/photo_sample.h"

#include "app/core/model/hash_combine.h"

std::size_t std::hash<novra::PhotoSample>::operator()(const novra::PhotoSample& s) const noexcept {
    novra::Hasher hasher;
    hasher.combine(s.id);
    // The leading 1 or 0 keeps an absent date apart from one at the epoch, which feeds 1 and then
    // 0.
    if (s.creationDate)
        hasher.combine(1).combine(s.creationDate->time_since_epoch().count());
    else
        hasher.combine(0);
    hasher.combine(s.pixelWidth).combine(s.pixelHeight).combine(s.isFavorite).combine(s.sharpness);
    if (s.aestheticScore)
        hasher.combine(1).combine(*s.aestheticScore);
    else
        hasher.combine(0);
    hasher.combine(s.isUtility).combine(s.byteSize);
    if (s.identity)
        hasher.combine(1)
            .combine(s.identity->file.device)
            .combine(s.identity->file.inode)
            .combine(static_cast<int>(s.identity->kind));
    else
        hasher.combine(0);
    return hasher.finalize();
}

std::size_t std::hash<novra::PhotoEdge>::operator()(const novra::PhotoEdge& e) const noexcept {
    // The ends are not sorted first: edges (1, 2) and (2, 1) are unequal under == too.
    return novra::Hasher().combine(e.a).combine(e.b).combine(e.distance).finalize();
}
