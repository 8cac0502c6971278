/*
 * Turns a confirmed entry into a Trash candidate. The entry is taken by value so its strings can
 * be moved out, an absent size or identity stays absent, and the remaining fields do not depend on
 * the entry.
 */
#include "app/ui/tasks/trash_candidate.h"

#include <utility>

namespace novra {

Candidate trashCandidateFor(ReviewedEntry entry) {
    return Candidate{.id = Uuid::random(),
                     .path = std::move(entry.path),
                     .sizeInBytes = entry.sizeInBytes,
                     .category = std::move(entry.category),
                     .reason = std::move(entry.reason),
                     .risk = entry.risk,
                     .isRebuildable = entry.isRebuildable,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::trash,
                     .protectionReason = std::nullopt,
                     .identity = entry.identity};
}

}  // namespace novra
