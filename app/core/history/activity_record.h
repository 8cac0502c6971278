#pragma once
// One entry of the operation history: what happened to one item the system was asked to remove, and the
// plain copy of an entry that the history screen receives.

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/model/operation_outcome.h"
#include "app/core/model/risk_level.h"
#include "app/core/model/uuid.h"
#include "platform/time/date.h"

namespace novra {

// The outcome of an entry written just before a permanent deletion starts; no OperationOutcome has it.
inline constexpr const char* kPendingPermanentOutcome = "pendingPermanent";
// The English key of a pending entry's detail, looked up in the interface language when it is written.
inline constexpr const char* kPendingPermanentDetailKey = "permanent removal started";

struct ActivityRecord {
    Date timestamp;                           // when the entry was made
    std::string path;                         // the item's path as the candidate had it, not standardised
    std::string mode;                         // "trash" or "permanent"
    std::optional<std::int64_t> sizeInBytes;  // the candidate's measured size; absent when it had none
    std::string outcome;                      // an OperationOutcome case name, or kPendingPermanentOutcome
    std::optional<std::string> detail;        // refusal reason, error text or pending text; else absent
    Uuid sessionID;                           // the removal run that made the entry
    // For an item deleted for good from a Trash: where it was before it went there (its .trashinfo), read
    // before the deletion; absent otherwise and in entries written before it was kept.
    std::optional<std::string> originalPath = std::nullopt;

    // The entry for an item's final outcome: `outcome` is the case name; `detail` is the refusal reason or
    // error text (present even when empty) and absent for the other cases.
    static ActivityRecord fromOutcome(Date timestamp, std::string path, RemovalMode mode,
                                      std::optional<std::int64_t> sizeInBytes,
                                      const OperationOutcome& outcome, Uuid sessionID,
                                      std::optional<std::string> originalPath = std::nullopt);

    friend bool operator==(const ActivityRecord&, const ActivityRecord&) = default;
};

// A value copy of one entry for the interface. `id` is drawn afresh for every snapshot made, so it tells
// the rows of one fetch apart and is not stable across fetches.
struct ActivityRecordSnapshot {
    Uuid id;
    Date timestamp;
    std::string path;
    std::string mode;
    std::optional<std::int64_t> sizeInBytes;
    std::string outcome;
    std::optional<std::string> detail;
    Uuid sessionID;
    std::optional<std::string> originalPath = std::nullopt;

    // The path to show: the original one when the entry has it, else the entry's path.
    const std::string& shownPath() const { return originalPath ? *originalPath : path; }

    static ActivityRecordSnapshot of(const ActivityRecord& record);
};

}  // namespace novra
