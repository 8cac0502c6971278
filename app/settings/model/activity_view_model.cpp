/*
 * Keeps the loaded history records and works out the filtered and grouped lists from them on
 * request. The first valid configure() supplies the functions that fetch and clear, and starts a
 * load. Both run as detached tasks whose results come back through a callback, where
 * loadGeneration_ decides if a load still counts. Changes of state are announced by changed(),
 * after which a listener asks for the lists again; they are not cached.
 */
#include "app/settings/model/activity_view_model.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "app/core/history/activity_store.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

struct FilterEntry {
    ActivityOutcomeFilter filter;
    std::string_view raw;
    const char* title;
};

// The entries must follow the order of the enum, because filterEntry() uses the enum's value as
// the index. The raw names must equal the outcome strings of the records, which filteredRecords()
// compares them with; "all" is the exception and is not compared.
constexpr std::array<FilterEntry, 7> kFilterEntries{{
    {ActivityOutcomeFilter::all, "all", "All results"},
    {ActivityOutcomeFilter::trashed, "trashed", "Moved to the Trash"},
    {ActivityOutcomeFilter::removedPermanently, "removedPermanently", "Permanently removed"},
    {ActivityOutcomeFilter::skippedMissing, "skippedMissing", "Skipped (no longer existed)"},
    {ActivityOutcomeFilter::refusedProtected, "refusedProtected", "Denied by protection"},
    {ActivityOutcomeFilter::failed, "failed", "Failures"},
    {ActivityOutcomeFilter::pendingPermanent, "pendingPermanent", "Permanent removals started"},
}};

const FilterEntry& filterEntry(ActivityOutcomeFilter filter) {
    return kFilterEntries[static_cast<std::size_t>(filter)];
}

// Adds without wrapping round. Two numbers overflow only when their signs agree, so the sign of
// `b` tells which limit was passed: the maximum plus 1 stays the maximum, and the minimum plus -1
// stays the minimum.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

std::string_view rawValue(ActivityOutcomeFilter filter) { return filterEntry(filter).raw; }

std::optional<ActivityOutcomeFilter> activityOutcomeFilterFromRaw(std::string_view raw) {
    for (const FilterEntry& entry : kFilterEntries) {
        if (entry.raw == raw) return entry.filter;
    }
    return std::nullopt;
}

QString title(ActivityOutcomeFilter filter) { return localizedText(filterEntry(filter).title); }

// Sums the known sizes of removed items, each path once. With "/a" trashed at 100, "/a" then
// removed for good at 100 and "/b" failed at 50, the total is 100. The result is empty, not 0,
// when no removed item has a known size.
std::optional<std::int64_t> ActivitySessionGroup::totalBytes() const {
    std::optional<std::int64_t> total;
    // An item the session moved to the Trash and then deleted from it for good is one item.
    std::unordered_set<std::string_view> counted;
    for (const ActivityRecordSnapshot& record : records) {
        const bool removed = record.outcome == "trashed" || record.outcome == "removedPermanently";
        // The path is entered last, so a record without a size does not use it up and a later
        // record of the same path can still count.
        if (!removed || !record.sizeInBytes || !counted.insert(record.path).second) continue;
        total = saturatingSum(total.value_or(0), *record.sizeInBytes);
    }
    return total;
}

ActivityHistoryAccess storeHistoryAccess(std::shared_ptr<const HistoryContainer> container) {
    // Both functions share this store, which lives as long as either of them.
    auto store = std::make_shared<ActivityStore>(std::move(container));
    return {[store](std::size_t limit) { return store->fetchSnapshots(limit); },
            [store] { return store->clearHistory(); }};
}

ActivityViewModel::ActivityViewModel(QObject* parent) : QObject(parent) {}

void ActivityViewModel::configure(std::shared_ptr<const HistoryContainer> container) {
    if (access_ || !container) return;
    configure(storeHistoryAccess(std::move(container)));
}

void ActivityViewModel::configure(ActivityHistoryAccess access) {
    if (access_) return;
    // Shared so that a running task holds its own reference and can finish after the view model is
    // gone.
    access_ = std::make_shared<ActivityHistoryAccess>(std::move(access));
    load();
}

void ActivityViewModel::load() {
    if (!access_) return;
    // Each load takes a new number. If loads 4 and 5 are both under way, the result of 4 is
    // dropped even when it arrives last.
    const std::uint64_t generation = ++loadGeneration_;
    if (!isLoading_) {
        isLoading_ = true;
        emit changed();
    }
    runCancellableDetached(
        TaskPriority::userInitiated, {}, this,
        [access = access_](std::stop_token) { return access->fetch(kFetchLimit); },
        [this, generation](std::vector<ActivityRecordSnapshot> records) {
            // A load overtaken by a newer one (or by a clearing) leaves everything to that one.
            if (generation != loadGeneration_) return;
            records_ = std::move(records);
            isLoading_ = false;
            emit changed();
        });
}

void ActivityViewModel::clearHistory() {
    if (!access_ || isClearing_) return;
    // Makes a load in flight out of date, so records read before the clearing cannot come back
    // after it. That load then leaves isLoading_ set, and the load() at the end of the clearing
    // resets it.
    ++loadGeneration_;
    isClearing_ = true;
    clearErrorMessage_.reset();
    emit changed();
    runCancellableDetached(
        TaskPriority::userInitiated, {}, this,
        [access = access_](std::stop_token) { return access->clear(); },
        [this](std::optional<std::size_t> deleted) {
            isClearing_ = false;
            // An empty result means failure, while a count of 0 is a success with nothing to
            // delete.
            if (!deleted)
                clearErrorMessage_ = localizedText("The history could not be cleared. Nothing was changed.");
            emit changed();
            // Loads after a failure too, so the records shown again come from the history itself.
            load();
        });
}

void ActivityViewModel::dismissClearError() {
    if (!clearErrorMessage_) return;
    clearErrorMessage_.reset();
    emit changed();
}

void ActivityViewModel::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    emit changed();
}

void ActivityViewModel::setOutcomeFilter(ActivityOutcomeFilter filter) {
    if (filter == outcomeFilter_) return;
    outcomeFilter_ = filter;
    emit changed();
}

std::vector<ActivityRecordSnapshot> ActivityViewModel::filteredRecords() const {
    std::vector<ActivityRecordSnapshot> kept;
    const std::string_view wanted = rawValue(outcomeFilter_);
    for (const ActivityRecordSnapshot& record : records_) {
        if (outcomeFilter_ != ActivityOutcomeFilter::all && record.outcome != wanted) continue;
        // The search looks at the path as shown, without regard to case, and a record must pass
        // both this and the outcome filter.
        if (!searchText_.isEmpty() &&
            !QString::fromStdString(record.shownPath()).contains(searchText_, Qt::CaseInsensitive))
            continue;
        kept.push_back(record);
    }
    return kept;
}

std::vector<ActivitySessionGroup> ActivityViewModel::sessionGroups() const {
    std::vector<ActivitySessionGroup> groups;
    // Maps a session to its position in `groups` and not to a pointer, because push_back() may
    // move the groups in memory. The positions hold only until the sort.
    std::unordered_map<Uuid, std::size_t> index;
    // The loop runs over a filtered copy, so moving records out of it leaves records_ whole.
    for (ActivityRecordSnapshot& record : filteredRecords()) {
        auto [at, added] = index.try_emplace(record.sessionID, groups.size());
        if (added) groups.push_back({record.sessionID, {}, record.timestamp});
        ActivitySessionGroup& group = groups[at->second];
        group.latestTimestamp = std::max(group.latestTimestamp, record.timestamp);
        // The move comes last, after the session and the time have been read from the record.
        group.records.push_back(std::move(record));
    }
    // Puts the session with the latest record first. Records of A at 10, B at 30 and A at 40 give
    // A (40) before B (30). Sessions with equal times stay in the order they first appeared, and
    // records inside a group keep their loaded order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.latestTimestamp > b.latestTimestamp; });
    return groups;
}

}  // namespace novra
