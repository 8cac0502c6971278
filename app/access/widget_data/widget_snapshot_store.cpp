/*
 * Keeps the widget documents by reading the stored one, changing a copy and writing it back as
 * encoded text. Scan results, cleanups and Trash readings all go through storeFacts, while
 * snapshots go through write, which also extends the free-space history. Each path asks for a
 * reload only after its last write. Once clearAll has set the cleared flag, the writing paths stop
 * before touching the suite.
 */
#include "app/access/widget_data/widget_snapshot_store.h"

#include <algorithm>
#include <string_view>

#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"

namespace novra {

namespace {

// The text is stored as raw bytes, not as a string value, so a reader must fetch it as data.
void storeText(PreferenceStore& suite, const char* key, const std::string& text) {
    suite.set(key, PreferenceData(text.begin(), text.end()));
}

}  // namespace

WidgetSnapshotStore::WidgetSnapshotStore(PreferenceStore& defaults, WidgetReloader& reloader,
                                         WidgetFreeSpaceHistory::StartOfDay startOfDay)
    : defaults_(defaults), reloader_(reloader), startOfDay_(std::move(startOfDay)) {}

void WidgetSnapshotStore::write(const WidgetSnapshot& snapshot) {
    if (cleared_) return;
    auto text = snapshot.encode();
    if (!text) return;
    storeText(defaults_, kWidgetSnapshotKey, *text);
    // Comes before the reload, so that one redraw sees both the new snapshot and its history.
    recordFreeSpace(snapshot);
    reloader_.reloadAllTimelines();
}

void WidgetSnapshotStore::recordDisk(std::optional<std::int64_t> freeBytes,
                                     std::optional<std::int64_t> totalBytes, std::int64_t recoverableBytes,
                                     Date date) {
    // Starts from the stored snapshot because write replaces the whole document; a fresh one would
    // drop the readings not set here.
    WidgetSnapshot snapshot = loadWidgetSnapshot(defaults_);
    snapshot.freeBytes = freeBytes;
    snapshot.totalBytes = totalBytes;
    snapshot.recoverableBytes = recoverableBytes;
    snapshot.updatedAt = date;
    write(snapshot);
}

void WidgetSnapshotStore::recordFreeSpace(const WidgetSnapshot& snapshot) {
    // Tests the flag itself because it can also be called without write. A snapshot without free
    // bytes adds no point.
    if (cleared_ || !snapshot.freeBytes) return;
    auto points = history();
    auto updated =
        WidgetFreeSpaceHistory::appendPoint(*snapshot.freeBytes, snapshot.updatedAt, startOfDay_, points);
    // Skips encoding and rewriting when the new reading leaves the points as they were.
    if (updated == points) return;
    auto text = WidgetFreeSpaceHistory{std::move(updated)}.encode();
    if (text) storeText(defaults_, kWidgetFreeHistoryKey, *text);
}

void WidgetSnapshotStore::clearAll() {
    defaults_.remove(kWidgetSnapshotKey);
    defaults_.remove(kWidgetFreeHistoryKey);
    defaults_.remove(kWidgetFactsKey);
    // Never reset, so this object writes no document afterwards. The reload below is called
    // directly because storeFacts and write now return early.
    cleared_ = true;
    reloader_.reloadAllTimelines();
}

void WidgetSnapshotStore::upsertCategory(const WidgetFacts::CategoryFact& fact) {
    const WidgetFacts before = facts();
    WidgetFacts changed = before;
    // Removing before adding keeps at most one fact per category. With clean and photos stored, a
    // new clean fact gives photos, then clean.
    std::erase_if(changed.categories, [&](const auto& stored) { return stored.category == fact.category; });
    if (fact.recoverableBytes >= 1) changed.categories.push_back(fact);
    storeFacts(before, changed);
}

void WidgetSnapshotStore::recordCleanResults(const std::vector<CleanCategoryGroup>& groups, Date date) {
    // A scan that found nothing has a total of 0, so upsertCategory removes the earlier fact
    // instead of leaving it outdated.
    upsertCategory(cleanResultsFact(groups, date));
}

void WidgetSnapshotStore::recordCleanTotals(const std::vector<CleanGroupTotal>& groups, Date date) {
    upsertCategory(cleanTotalsFact(groups, date));
}

void WidgetSnapshotStore::recordAIDataResults(const std::vector<AIToolScanResult>& tools, Date date) {
    upsertCategory(aiDataResultsFact(tools, date));
}

void WidgetSnapshotStore::recordDuplicateGroups(const std::vector<DuplicateGroup>& groups, Date date) {
    upsertCategory(duplicateGroupsFact(groups, date));
}

// The last cleanup and the removal of the category's fact are stored together, so they cost one
// write and one reload. Without a category the stored facts stay.
void WidgetSnapshotStore::recordLastCleanup(std::int64_t freedBytes,
                                            std::optional<WidgetFacts::Category> category, Date date) {
    if (freedBytes < 1) return;
    const WidgetFacts before = facts();
    WidgetFacts changed = before;
    changed.lastCleanup = WidgetFacts::LastCleanup{date, freedBytes, category};
    if (category)
        std::erase_if(changed.categories, [&](const auto& stored) { return stored.category == *category; });
    storeFacts(before, changed);
}

void WidgetSnapshotStore::recordTrashSize(const TrashScanner::Summary& summary, Date date) {
    const WidgetFacts before = facts();
    WidgetFacts changed = before;
    // An unusable reading gives nullopt, and assigning it clears the earlier entry.
    changed.trash = trashSizeFact(summary, date);
    storeFacts(before, changed);
}

std::vector<WidgetFreeSpaceHistory::Point> WidgetSnapshotStore::history() const {
    return loadWidgetFreeSpaceHistory(defaults_);
}

WidgetFacts WidgetSnapshotStore::facts() const { return loadWidgetFacts(defaults_); }

// The callers pass the facts as they were read, so an unchanged result costs neither a write nor a
// redraw.
void WidgetSnapshotStore::storeFacts(const WidgetFacts& before, const WidgetFacts& changed) {
    if (cleared_ || changed == before) return;
    auto text = changed.encode();
    if (!text) return;
    storeText(defaults_, kWidgetFactsKey, *text);
    reloader_.reloadAllTimelines();
}

}  // namespace novra
