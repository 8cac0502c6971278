#pragma once
// The one way a screen turns an entry the user reviewed and confirmed into the candidate its run moves to
// the Trash: the entry's own facts (path, size, what the scan found there, category, reason, risk) and the
// same answer everywhere for the rest (a fresh id, the Trash, no administrator, no protection reason).

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/model/candidate.h"
#include "platform/fs/entry_info.h"

namespace novra {

// What a screen knows of one entry it offers for the Trash.
struct ReviewedEntry {
    std::string path{};
    std::optional<std::int64_t> sizeInBytes{};  // absent when not measured
    // What the scan found at `path`: the remover leaves another entry standing there alone.
    std::optional<fs::EntryIdentity> identity{};
    CleanCategoryID category{};
    std::string reason{};  // already in the interface language
    RiskLevel risk = RiskLevel::moderate;
    bool isRebuildable = false;
};

// The candidate that moves `entry` to the Trash.
Candidate trashCandidateFor(ReviewedEntry entry);

}  // namespace novra
