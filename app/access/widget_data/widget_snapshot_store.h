#pragma once
// The only writer of the widget documents in the application-group suite: the live snapshot with its
// daily free-space history, and the facts of the latest scans and cleanups. After each change that
// reached the suite it asks the widgets to reload; nothing is reported to the caller.
//
// Not thread-safe: the facts are read, changed and written back without a lock, so every call comes
// from one thread (the interface's).

#include <cstdint>
#include <optional>
#include <vector>

#include "app/access/widget_data/widget_fact_builders.h"
#include "app/access/widget_data/widget_reloader.h"
#include "shared/widget_data/widget_document_loaders.h"
#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_free_space_history.h"
#include "shared/widget_data/widget_snapshot.h"

namespace novra {

class PreferenceStore;

class WidgetSnapshotStore {
public:
    // `defaults` is the suite the widgets read (groupPreferences() in the application); `startOfDay`
    // tells the history's days, the local calendar unless a test gives another.
    WidgetSnapshotStore(PreferenceStore& defaults, WidgetReloader& reloader,
                        WidgetFreeSpaceHistory::StartOfDay startOfDay = localStartOfDay);

    // Stores the snapshot (also when equal to the stored one), records its free space and reloads.
    // A snapshot that cannot be encoded changes nothing and asks for no reload.
    void write(const WidgetSnapshot& snapshot);
    // Updates the stored snapshot's volume figures and what can be recovered (the application's own
    // reading, when it starts and after each run), keeping its other readings, and writes it as `write`
    // does.
    void recordDisk(std::optional<std::int64_t> freeBytes, std::optional<std::int64_t> totalBytes,
                    std::int64_t recoverableBytes, Date date);
    // The history step of write: adds the snapshot's free bytes for its day, rewriting the history only
    // when the points change. Asks for no reload of its own.
    void recordFreeSpace(const WidgetSnapshot& snapshot);
    // Removes the three documents, then reloads. For good: it is the uninstall's step, so whatever is
    // recorded after it (a reading or a screen finishing before the quit) writes nothing back.
    void clearAll();

    // Replaces the fact of its category, moving it to the end; a fact of 0 bytes only removes it.
    void upsertCategory(const WidgetFacts::CategoryFact& fact);
    void recordCleanResults(const std::vector<CleanCategoryGroup>& groups, Date date);
    // The same fact from the groups' totals (cleanTotalsFact).
    void recordCleanTotals(const std::vector<CleanGroupTotal>& groups, Date date);
    void recordAIDataResults(const std::vector<AIToolScanResult>& tools, Date date);
    void recordDuplicateGroups(const std::vector<DuplicateGroup>& groups, Date date);
    // Photos: upsertCategory(photosFact(groups, date)).

    // A cleanup that freed 1 byte or more becomes the last cleanup and removes its category's fact;
    // one that freed nothing changes nothing.
    void recordLastCleanup(std::int64_t freedBytes, std::optional<WidgetFacts::Category> category, Date date);
    // Sets the Trash entry from the reading, or removes it when the reading is not exact and usable.
    void recordTrashSize(const TrashScanner::Summary& summary, Date date);

    std::vector<WidgetFreeSpaceHistory::Point> history() const;
    WidgetFacts facts() const;

private:
    // Writes `changed` and reloads, unless it equals `before` or cannot be encoded.
    void storeFacts(const WidgetFacts& before, const WidgetFacts& changed);

    PreferenceStore& defaults_;
    WidgetReloader& reloader_;
    bool cleared_ = false;
    WidgetFreeSpaceHistory::StartOfDay startOfDay_;
};

}  // namespace novra
