#pragma once
// The only reader and writer of the operation history. Each screen that removes things or shows the
// history keeps one store over the shared container; a store runs one call at a time on its own
// connection, so the calls of one removal run never interleave.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/history/activity_record.h"
#include "app/core/history/history_container.h"
#include "app/core/model/candidate.h"

namespace novra {

class SqliteConnection;

class ActivityStore {
public:
    // Looks an English interface text up in the current interface language.
    using TextLookup = std::function<std::string(std::string_view englishText)>;

    // `localize` gives the detail of pending entries; without one the interface-language lookup
    // (`localized`) does. Opening the connection waits for the first call, and a call that cannot open it
    // fails like a failed write.
    explicit ActivityStore(std::shared_ptr<const HistoryContainer> container, TextLookup localize = {});
    ~ActivityStore();
    ActivityStore(const ActivityStore&) = delete;
    ActivityStore& operator=(const ActivityStore&) = delete;

    // Writes the "pendingPermanent" entry made just before a permanent deletion and remembers it under
    // (sessionID, path) until recordOutcome settles it. False, and nothing remembered, when it was not saved.
    // `originalPath`: see ActivityRecord.
    bool recordPendingPermanent(const std::string& path, RemovalMode mode,
                                std::optional<std::int64_t> sizeInBytes, const Uuid& sessionID,
                                std::optional<std::string> originalPath = std::nullopt);
    // Writes that the run of `sessionID` starts (the session's start record, kept with the schema version,
    // not among the entries), through the same file and checks as every entry: a history that cannot take
    // it is found before the run touches anything. False when it was not saved: the fault is logged.
    bool recordSessionStart(const Uuid& sessionID);
    // Saves one entry on its own. False when it was not saved: the fault is logged and nothing is kept.
    bool insert(const ActivityRecord& record);
    // Saves the item's final entry. For `removedPermanently` the pending entry of the same session and path,
    // if any, is deleted in the same transaction, so the item keeps exactly one entry; for other outcomes the
    // pending entry stays beside the final one. False when nothing was saved: the pending entry then stays
    // remembered too, so a later call can still settle it.
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome, const Uuid& sessionID,
                       std::optional<std::string> originalPath = std::nullopt);
    // Deletes every entry, pending ones included, and forgets the pending ones. The number deleted, or no
    // value when the deletion failed (logged; nothing is deleted).
    std::optional<std::size_t> clearHistory();
    // Up to `limit` entries, newest first (equal times: latest written first). Empty when reading fails.
    std::vector<ActivityRecordSnapshot> fetchSnapshots(std::size_t limit);

private:
    SqliteConnection& connection();
    void insertRow(const ActivityRecord& record);

    std::shared_ptr<const HistoryContainer> container_;
    TextLookup localize_;
    std::mutex mutex_;
    std::unique_ptr<SqliteConnection> connection_;
    // Row ids of this store's unsettled pending entries, by session text + U+0001 + path.
    std::unordered_map<std::string, std::int64_t> pendingIntents_;
};

}  // namespace novra
