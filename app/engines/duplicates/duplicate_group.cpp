/*
 * Computes the space a group of copies wastes and hashes files and groups for unordered
 * containers. A group's hash takes in its files' hashes in order.
 */
#include "app/engines/duplicates/duplicate_group.h"

#include <limits>

#include "app/core/model/hash_combine.h"

namespace novra {

std::uint64_t DuplicateGroup::wastedBytes() const {
    // Without this check, an empty group would wrap size() - 1 around and a negative size would
    // become huge. Three files of 4096 bytes give 8192; an overflowing product gives the largest
    // value.
    if (files.size() < 2 || sizeInBytes <= 0) return 0;
    std::uint64_t wasted = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(files.size() - 1),
                               static_cast<std::uint64_t>(sizeInBytes), &wasted))
        return std::numeric_limits<std::uint64_t>::max();
    return wasted;
}

}  // namespace novra

namespace {

std::int64_t ticksOf(const std::optional<novra::Date>& date) {
    // A missing date gets the lowest tick count, so it is not hashed like the epoch's 0.
    return date ? static_cast<std::int64_t>(date->time_since_epoch().count())
                : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::size_t std::hash<novra::DuplicateFile>::operator()(const novra::DuplicateFile& file) const noexcept {
    return novra::Hasher()
        .combine(file.id)
        .combine(file.url)
        .combine(file.sizeInBytes)
        .combine(ticksOf(file.createdAt))
        .combine(ticksOf(file.modifiedAt))
        .finalize();
}

std::size_t std::hash<novra::DuplicateGroup>::operator()(const novra::DuplicateGroup& group) const noexcept {
    novra::Hasher hasher;
    hasher.combine(group.id).combine(group.hexHash).combine(group.sizeInBytes);
    for (const novra::DuplicateFile& file : group.files) hasher.combine(file);
    return hasher.finalize();
}
