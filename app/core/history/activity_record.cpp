/*
 * Flattens a removal outcome into a history entry of plain values, and copies such an entry under
 * a new random id for the interface.
 */
#include "app/core/history/activity_record.h"

#include <utility>

namespace novra {

ActivityRecord ActivityRecord::fromOutcome(Date timestamp, std::string path, RemovalMode mode,
                                           std::optional<std::int64_t> sizeInBytes,
                                           const OperationOutcome& outcome, Uuid sessionID,
                                           std::optional<std::string> originalPath) {
    // The values are matched to members by position: path and mode are both strings, so swapping
    // them would still compile.
    return ActivityRecord{timestamp,
                          std::move(path),
                          std::string(rawValue(mode)),
                          sizeInBytes,
                          std::string(outcome.caseName()),
                          outcome.hasText() ? std::optional<std::string>(outcome.text) : std::nullopt,
                          sessionID,
                          std::move(originalPath)};
}

ActivityRecordSnapshot ActivityRecordSnapshot::of(const ActivityRecord& record) {
    // The new id comes first, and the rest follows the snapshot's own member order, which must
    // stay in step with this list.
    return ActivityRecordSnapshot{Uuid::random(), record.timestamp,   record.path,
                                  record.mode,    record.sizeInBytes, record.outcome,
                                  record.detail,  record.sessionID,   record.originalPath};
}

}  // namespace novra
