#pragma once
// One item proposed for removal. Every finder makes candidates; the one remover consumes them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/core/model/clean_category_id.h"
#include "app/core/model/risk_level.h"
#include "app/core/model/uuid.h"
#include "platform/fs/entry_info.h"

namespace novra {

struct Candidate {
    Uuid id;                                  // fresh per proposal: two candidates for one path differ
    std::string path;                         // absolute path of the file or folder
    std::optional<std::int64_t> sizeInBytes;  // allocated bytes; absent when not measured
    CleanCategoryID category;
    std::string reason;  // already in the interface language
    RiskLevel risk = RiskLevel::low;
    bool isRebuildable = false;
    bool requiresAdmin = false;
    RemovalMode removalMode = RemovalMode::trash;
    std::optional<std::string> protectionReason;  // present: listed, never selected or acted on
    // What the scanner found at `path`, when it examined the entry: the remover leaves the path alone when
    // another entry stands there by the time it acts. Absent: the scanner did not know it.
    std::optional<fs::EntryIdentity> identity;

    // Equality over all eleven fields, `id` included.
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

}  // namespace novra

// Hashes the eleven fields in order; an optional feeds 0 when absent, else 1 and the value; the
// enumerations feed their raw strings, the identity its device, inode and kind.
template <>
struct std::hash<novra::Candidate> {
    std::size_t operator()(const novra::Candidate& candidate) const noexcept;
};
