/*
 * Hashes a cleanup rule from every field its equality compares, so equal rules hash alike.
 */
#include "app/core/catalog/clean_rule.h"

#include "app/core/model/hash_combine.h"

std::size_t std::hash<novra::CleanRule>::operator()(const novra::CleanRule& rule) const noexcept {
    novra::Hasher hasher;
    hasher.combine(rule.id).combine(rule.title).combine(rule.group).combine(rule.paths.size());
    for (const auto& path : rule.paths) hasher.combine(path);
    // An absent pattern list and an empty one compare unequal, so presence goes in first, then the
    // count and the patterns.
    hasher.combine(rule.minAgeDays).combine(rule.namePatterns.has_value());
    if (rule.namePatterns) {
        hasher.combine(rule.namePatterns->size());
        for (const auto& pattern : *rule.namePatterns) hasher.combine(pattern);
    }
    hasher.combine(rule.rebuildable)
        .combine(rule.requiresAdmin)
        .combine(std::string(novra::rawValue(rule.risk)));
    hasher.combine(rule.reason);
    return hasher.finalize();
}
