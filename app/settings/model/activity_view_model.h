#pragma once
// The model of the operation-history screen: the newest 200 history entries, narrowed by a result
// filter and a path search, grouped by removal session, and the clearing of the whole history. It never
// writes or removes a single entry.

#include <QObject>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/core/history/activity_record.h"
#include "app/core/history/history_container.h"

namespace novra {

// The screen's result menu, in its order; the raw values other than "all" are the stored outcomes.
enum class ActivityOutcomeFilter {
    all,
    trashed,
    removedPermanently,
    skippedMissing,
    refusedProtected,
    failed,
    pendingPermanent
};

inline constexpr std::array<ActivityOutcomeFilter, 7> kAllActivityOutcomeFilters{
    ActivityOutcomeFilter::all,
    ActivityOutcomeFilter::trashed,
    ActivityOutcomeFilter::removedPermanently,
    ActivityOutcomeFilter::skippedMissing,
    ActivityOutcomeFilter::refusedProtected,
    ActivityOutcomeFilter::failed,
    ActivityOutcomeFilter::pendingPermanent};

std::string_view rawValue(ActivityOutcomeFilter filter);
// Exactly one of the seven raw values; anything else gives none.
std::optional<ActivityOutcomeFilter> activityOutcomeFilterFromRaw(std::string_view raw);
// The menu title in the interface language ("All results", "Failures", …).
QString title(ActivityOutcomeFilter filter);

// One removal session as the screen lists it.
struct ActivitySessionGroup {
    Uuid id;
    std::vector<ActivityRecordSnapshot> records;  // newest first
    Date latestTimestamp{};
    // What the session moved to the Trash or deleted for good: the sizes of its "trashed" and
    // "removedPermanently" entries, an item (a path) counted once when it went to the Trash and then out of
    // it, added without ever wrapping (a damaged history may hold any size). Refused, failed, skipped and
    // pending entries moved nothing. None when no counted entry carries a size.
    std::optional<std::int64_t> totalBytes() const;
};

// What the model reads and clears; `storeHistoryAccess` is the history's own store.
struct ActivityHistoryAccess {
    // Up to `limit` entries, newest first; empty when the history cannot be read. Runs off the main thread.
    std::function<std::vector<ActivityRecordSnapshot>(std::size_t limit)> fetch;
    // Deletes every entry: the number deleted, or none when nothing was changed. Runs off the main thread.
    std::function<std::optional<std::size_t>()> clear;
};
ActivityHistoryAccess storeHistoryAccess(std::shared_ptr<const HistoryContainer> container);

class ActivityViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kFetchLimit = 200;

    explicit ActivityViewModel(QObject* parent = nullptr);

    // Called each time the screen is shown: the first call makes the store and loads; later calls do
    // nothing.
    void configure(std::shared_ptr<const HistoryContainer> container);
    void configure(ActivityHistoryAccess access);
    bool isConfigured() const { return access_ != nullptr; }

    // Reads the history again off the main thread; an earlier load still running is dropped when it ends.
    void load();
    // Deletes the whole history (once at a time), then loads; a failure sets `clearErrorMessage`.
    void clearHistory();
    void dismissClearError();

    const std::vector<ActivityRecordSnapshot>& records() const { return records_; }
    bool isLoading() const { return isLoading_; }
    bool isClearing() const { return isClearing_; }
    const std::optional<QString>& clearErrorMessage() const { return clearErrorMessage_; }

    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    ActivityOutcomeFilter outcomeFilter() const { return outcomeFilter_; }
    void setOutcomeFilter(ActivityOutcomeFilter filter);

    // The records that pass the filter and the search (the path holds the text as typed, in any letter
    // case), in their order.
    std::vector<ActivityRecordSnapshot> filteredRecords() const;
    // The filtered records by session, the session with the newest entry first.
    std::vector<ActivitySessionGroup> sessionGroups() const;

signals:
    // Any field changed: records, a flag, the failure text, the search or the filter.
    void changed();

private:
    std::shared_ptr<ActivityHistoryAccess> access_;
    std::vector<ActivityRecordSnapshot> records_;
    bool isLoading_ = false;
    bool isClearing_ = false;
    std::optional<QString> clearErrorMessage_;
    QString searchText_;
    ActivityOutcomeFilter outcomeFilter_ = ActivityOutcomeFilter::all;
    // Counts the loads started; only the newest one's result is taken.
    std::uint64_t loadGeneration_ = 0;
};

}  // namespace novra
