/*
 * Hashes a candidate by feeding its fields in turn to one Hasher, so candidates that compare equal
 * land in the same bucket.
 */
#include "app/core/model/candidate.h"

#include "app/core/model/hash_combine.h"

std::size_t std::hash<novra::Candidate>::operator()(const novra::Candidate& c) const noexcept {
    novra::Hasher hasher;
    hasher.combine(c.id).combine(c.path);
    // The leading 1 or 0 keeps an unmeasured size apart from a measured zero: absent feeds 0,
    // while a size of 0 feeds 1 and then 0.
    if (c.sizeInBytes)
        hasher.combine(1).combine(*c.sizeInBytes);
    else
        hasher.combine(0);
    hasher.combine(c.category)
        .combine(c.reason)
        .combine(novra::rawValue(c.risk))
        .combine(c.isRebuildable)
        .combine(c.requiresAdmin)
        .combine(novra::rawValue(c.removalMode));
    if (c.protectionReason)
        hasher.combine(1).combine(*c.protectionReason);
    else
        hasher.combine(0);
    if (c.identity) {
        hasher.combine(1)
            .combine(c.identity->file.device)
            .combine(c.identity->file.inode)
            .combine(static_cast<int>(c.identity->kind));
    } else {
        hasher.combine(0);
    }
    return hasher.finalize();
}
