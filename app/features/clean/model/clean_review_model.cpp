/*
 * Answers the review's questions in two ways. Counts and byte sums come from the running tally,
 * which changes as findings arrive and as selections move; lists of items and the cleanup plan are
 * built afresh by walking the findings in their stored order. The two must agree, so code here
 * that changes the selection set tells the tally of each real change, raises the revision and then
 * emits the change signal. A move request stores its scope first, and the byte count, item count
 * and plan are then derived from that stored scope and the selection at the time of the call.
 */
#include "app/features/clean/model/clean_review_model.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "app/access/widget_data/widget_fact_builders.h"
#include "app/features/clean/model/clean_view_model.h"

namespace novra {

namespace {

// An item of unknown size adds 0, so the result is a lower bound: sizes 300, unknown and 200 give
// 500.
std::int64_t knownBytes(const std::vector<Candidate>& items) {
    std::int64_t total = 0;
    for (const Candidate& item : items) total += item.sizeInBytes.value_or(0);
    return total;
}

}  // namespace

// Counts every item it is handed, without looking at protection, so a caller that wants only
// unprotected items must filter them first. An item of unknown size raises the counts but not the
// bytes.
CleanCategorySummary CleanCategorySummary::make(CleanCategoryID category, std::string title,
                                                const std::vector<Candidate>& items,
                                                const std::unordered_set<Uuid>& selection) {
    CleanCategorySummary summary{.category = std::move(category), .title = std::move(title)};
    for (const Candidate& item : items) {
        const std::int64_t bytes = item.sizeInBytes.value_or(0);
        ++summary.foundCount;
        summary.foundBytes += bytes;
        if (selection.contains(item.id)) {
            ++summary.selectedCount;
            summary.selectedBytes += bytes;
        }
    }
    return summary;
}

// Replaces the whole object, because entries and the category lookup hold indexes into the
// category list; emptying one of them alone would leave the others pointing at wrong or missing
// rows.
void CleanReviewTally::clear() { *this = CleanReviewTally(); }

void CleanReviewTally::add(const Candidate& candidate, bool selected) {
    const std::int64_t bytes = candidate.sizeInBytes.value_or(0);
    ++findingCount_;
    allBytes_ += bytes;
    // A protected finding gets no entry, which is why a later selection change for its identifier
    // finds nothing to add. It is still part of the finding count and of all known bytes above.
    if (candidate.protectionReason) {
        ++protected_;
        return;
    }
    // The index offered is the list's size before the push, so it is the place the new row will
    // take: with two categories known, a third gets index 2. A known category keeps its old index.
    const auto [slot, added] = categoryOf_.try_emplace(candidate.category.rawValue, categories_.size());
    if (added) categories_.push_back({.id = candidate.category.rawValue});
    const Entry entry{slot->second, bytes, candidate.removalMode == RemovalMode::trash};
    entries_.emplace(candidate.id, entry);
    // The row's address is taken only after the possible push above, since growing the list may
    // move its rows. Updating the row and the overall sums in the same loop keeps the overall sums
    // equal to the total of the rows.
    for (Category* sums : {&categories_[entry.category], &unprotected_}) {
        ++sums->foundCount;
        sums->foundBytes += bytes;
        if (selected) select(*sums, entry, 1);
    }
}

// Findings that share an identifier are selected together, because the selection set holds
// identifiers, so each matching entry moves the sums.
void CleanReviewTally::setSelected(const Uuid& id, bool selected) {
    const auto [first, last] = entries_.equal_range(id);
    for (auto found = first; found != last; ++found) {
        const Entry& entry = found->second;
        select(categories_[entry.category], entry, selected ? 1 : -1);
        select(unprotected_, entry, selected ? 1 : -1);
    }
}

// Deselecting a 500-byte item bound for the Trash lowers both counts by 1 and both byte sums by
// 500; for an item to be deleted for good, only the selected pair changes.
void CleanReviewTally::select(Category& sums, const Entry& entry, int sign) {
    sums.selectedCount += sign;
    sums.selectedBytes += sign * entry.bytes;
    if (!entry.toTrash) return;
    sums.trashCount += sign;
    sums.trashBytes += sign * entry.bytes;
}

// A null category means the sums over all categories. With 4 items selected, 3 of them bound for
// the Trash, that header shows 4 and its bar 3, while a category page holding the same items shows
// 3 in both. A category without unprotected findings yields zeros, apart from the protected count,
// which is never narrowed to a category.
CleanReviewFigures CleanReviewTally::figures(const std::string* category) const {
    if (!category) {
        return {.foundCount = unprotected_.foundCount,
                .foundBytes = unprotected_.foundBytes,
                .headerCount = unprotected_.selectedCount,
                .headerBytes = unprotected_.selectedBytes,
                .barCount = unprotected_.trashCount,
                .barBytes = unprotected_.trashBytes,
                .protectedCount = protected_};
    }
    const auto found = categoryOf_.find(*category);
    if (found == categoryOf_.end()) return {.protectedCount = protected_};
    // One category's header counts what would go to the Trash of it, as its bar does.
    const Category& sums = categories_[found->second];
    return {.foundCount = sums.foundCount,
            .foundBytes = sums.foundBytes,
            .headerCount = sums.trashCount,
            .headerBytes = sums.trashBytes,
            .barCount = sums.trashCount,
            .barBytes = sums.trashBytes,
            .protectedCount = protected_};
}

std::vector<Candidate> CleanViewModel::unprotectedCandidates() const {
    std::vector<Candidate> items;
    std::copy_if(candidates_.begin(), candidates_.end(), std::back_inserter(items),
                 [](const Candidate& candidate) { return !candidate.protectionReason; });
    return items;
}

std::vector<Candidate> CleanViewModel::protectedCandidates() const {
    std::vector<Candidate> items;
    std::copy_if(candidates_.begin(), candidates_.end(), std::back_inserter(items),
                 [](const Candidate& candidate) { return candidate.protectionReason.has_value(); });
    return items;
}

std::int64_t CleanViewModel::protectedCount() const { return tally_.protectedCount(); }

// Unlike the all-selected move scope, this keeps selected items that are to be deleted for good.
std::vector<Candidate> CleanViewModel::visibleCandidates() const {
    std::vector<Candidate> items;
    std::copy_if(candidates_.begin(), candidates_.end(), std::back_inserter(items),
                 [this](const Candidate& candidate) {
                     return !candidate.protectionReason && selection_.contains(candidate.id);
                 });
    return items;
}

std::int64_t CleanViewModel::selectedBytes() const { return tally_.selectedBytes(); }

// The single rule for what a move takes: unprotected, selected, bound for the Trash and inside the
// scope. The confirmation's figures, the move request and the plan all go through it, so they
// follow the same conditions.
std::vector<Candidate> CleanViewModel::candidatesInScope(const CleanTrashScope& scope) const {
    // An empty category name matches nothing, even if a finding's own category value were empty.
    if (scope.kind == CleanTrashScope::Kind::category && scope.category.empty()) return {};
    std::vector<Candidate> items;
    for (const Candidate& candidate : candidates_) {
        if (candidate.protectionReason || !selection_.contains(candidate.id)) continue;
        // Items to be deleted for good never take part in a move.
        if (candidate.removalMode != RemovalMode::trash) continue;
        if (scope.kind == CleanTrashScope::Kind::category && candidate.category.rawValue != scope.category)
            continue;
        items.push_back(candidate);
    }
    return items;
}

std::int64_t CleanViewModel::pendingScopeBytes() const {
    return pendingTrashScope_ ? knownBytes(candidatesInScope(*pendingTrashScope_)) : 0;
}

// Adds the items already in the Trash to those about to be moved there: 12 in scope and 30 in the
// Trash give 42. Without a pending scope only the Trash counts.
std::int64_t CleanViewModel::quickCleanItemCount() const {
    const std::int64_t scoped =
        pendingTrashScope_ ? static_cast<std::int64_t>(candidatesInScope(*pendingTrashScope_).size()) : 0;
    return scoped + quickCleanTrashSummary_.itemCount;
}

std::vector<CleanCategoryGroup> CleanViewModel::categorySummaries() const {
    constexpr std::size_t kNoRule = std::numeric_limits<std::size_t>::max();
    std::vector<CleanCategoryGroup> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (const Candidate& candidate : candidates_) {
        if (candidate.protectionReason) continue;
        // The placeholder stays in the map when a category has no rule, so its later items skip
        // the rule lookup and are left out as well.
        auto [slot, added] = groupOf.try_emplace(candidate.category.rawValue, kNoRule);
        if (added) {
            const auto rule = rulesByID_.find(candidate.category.rawValue);
            if (rule == rulesByID_.end()) continue;
            slot->second = groups.size();
            groups.emplace_back(rule->second, std::vector<Candidate>{});
        }
        if (slot->second != kNoRule) groups[slot->second].second.push_back(candidate);
    }

    // Sorts small pairs rather than the groups, so each group with its items is moved only once,
    // at the end. The stable sort leaves groups of equal bytes in the order their first item came.
    std::vector<std::pair<std::int64_t, std::size_t>> order;  // (known bytes, group index)
    order.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        std::vector<Candidate>& items = groups[i].second;
        std::stable_sort(items.begin(), items.end(), [](const Candidate& a, const Candidate& b) {
            return a.sizeInBytes.value_or(0) > b.sizeInBytes.value_or(0);
        });
        order.emplace_back(knownBytes(items), i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<CleanCategoryGroup> sorted;
    sorted.reserve(groups.size());
    for (const auto& [bytes, index] : order) sorted.push_back(std::move(groups[index]));
    return sorted;
}

// The summary page and the page of all paths share the overall figures; only a category page
// passes a name.
CleanReviewFigures CleanViewModel::reviewFigures(const CleanPathReview& page) const {
    return tally_.figures(page.page() == CleanPathReview::Page::category ? &page.categoryID() : nullptr);
}

CleanScanFigures CleanViewModel::scanFigures() const {
    CleanScanFigures figures;
    figures.items = tally_.findingCount();
    figures.bytes = tally_.allBytes();
    const ScanProgressSnapshot progress = scanProgress();
    // A total of zero would mean dividing by zero, and a finished scan has no running share to
    // show; in both cases the share stays empty.
    if (progress.totalItems > 0 && progress.stage != ScanStage::finished) {
        figures.done = double(progress.items) / double(progress.totalItems);
    }
    return figures;
}

std::vector<CleanCategorySummary> CleanViewModel::categoryFigures() const {
    // The figures of categorySummaries() in its order (known bytes, largest first; equal ones in the order
    // their first item came), from the running sums.
    std::vector<CleanCategorySummary> summaries;
    for (const CleanReviewTally::Category& sums : tally_.categories()) {
        const auto rule = rulesByID_.find(sums.id);
        // Rows without a rule are dropped just as categorySummaries() drops them, otherwise the
        // two would list different categories.
        if (rule == rulesByID_.end()) continue;
        summaries.push_back({.category = CleanCategoryID{sums.id},
                             .title = rule->second.title,
                             .foundCount = sums.foundCount,
                             .foundBytes = sums.foundBytes,
                             .selectedCount = sums.selectedCount,
                             .selectedBytes = sums.selectedBytes});
    }
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const CleanCategorySummary& a, const CleanCategorySummary& b) {
                         return a.foundBytes > b.foundBytes;
                     });
    return summaries;
}

bool CleanViewModel::hasUnprotectedCandidates() const { return tally_.unprotectedCount() > 0; }

// The title returned belongs to the stored rule, so the pointer must not be kept past a change of
// the rules, such as the start of a new scan. Null means the item has no place on the page or its
// category has no rule.
const std::string* CleanViewModel::reviewGroupTitle(const Candidate& candidate,
                                                    const CleanPathReview& page) const {
    if (candidate.protectionReason) return nullptr;
    if (page.page() == CleanPathReview::Page::category && candidate.category.rawValue != page.categoryID())
        return nullptr;
    const auto rule = rulesByID_.find(candidate.category.rawValue);
    return rule == rulesByID_.end() ? nullptr : &rule->second.title;
}

// The plan also carries the paths of all findings that stay: protected, unselected, outside the
// scope or to be deleted for good. The identifiers are gathered before the items are moved into
// the plan.
std::optional<CleanupPlan> CleanViewModel::buildPlan() const {
    if (!pendingTrashScope_) return std::nullopt;
    std::vector<Candidate> items = candidatesInScope(*pendingTrashScope_);
    if (items.empty()) return std::nullopt;
    std::unordered_set<Uuid> planned;
    for (const Candidate& item : items) planned.insert(item.id);
    std::vector<std::string> kept;
    for (const Candidate& candidate : candidates_) {
        if (!planned.contains(candidate.id)) kept.push_back(candidate.path);
    }
    return CleanupPlan{Uuid::random(), std::chrono::system_clock::now(), std::move(items), std::move(kept)};
}

std::int64_t CleanViewModel::freedBytes() const {
    // The qualifier is needed because the member of the same name would otherwise hide the free
    // function.
    return novra::freedBytes(trashEmptied_ ? trashResults_ : results_);
}

CleanRunSummary CleanViewModel::runSummary() const {
    CleanRunSummary summary = CleanRunSummary::of(results_, runStopped_, trashEmptied_);
    summary.addEmptiedTrash(trashResults_, trashResultsAlreadyInTrash_);
    return summary;
}

std::optional<double> CleanViewModel::progress() const {
    if (executionTotal_ < 1) return std::nullopt;
    return static_cast<double>(executedCount_) / static_cast<double>(executionTotal_);
}

void CleanViewModel::setCategorySelection(bool select, const std::vector<Candidate>& items) {
    bool changedAny = false;
    for (const Candidate& item : items) {
        if (item.protectionReason) continue;
        // Both branches report whether the set really changed. The tally relies on that: an item
        // listed twice, or selected before, must not be added to the sums again.
        const bool changedOne = select ? selection_.insert(item.id).second : selection_.erase(item.id) > 0;
        if (changedOne) tally_.setSelected(item.id, select);
        changedAny |= changedOne;
    }
    // One revision and one signal cover the whole list, however many items changed.
    if (!changedAny) return;
    ++selectionRevision_;
    emit changed();
}

void CleanViewModel::toggleSelection(const std::vector<Candidate>& items) {
    // An empty list would pass the all-of test, hence the separate check. A partly selected list
    // becomes fully selected; only a fully selected one is cleared.
    const bool fullySelected =
        !items.empty() && std::all_of(items.begin(), items.end(),
                                      [&](const Candidate& item) { return selection_.contains(item.id); });
    setCategorySelection(!fullySelected, items);
}

void CleanViewModel::setItemSelected(const Uuid& id, bool selected) {
    const bool changedAny = selected ? selection_.insert(id).second : selection_.erase(id) > 0;
    if (!changedAny) return;
    tally_.setSelected(id, selected);
    ++selectionRevision_;
    emit changed();
}

// The scope is stored before the confirmation is shown, so whoever reacts to its signal can
// already read the pending figures. A scope with nothing to move drops any earlier one and closes
// the confirmation.
void CleanViewModel::requestMove(const CleanTrashScope& scope) {
    if (candidatesInScope(scope).empty()) {
        assignIfChanged(*this, pendingTrashScope_, std::optional<CleanTrashScope>());
        setShowConfirmation(false);
        return;
    }
    assignIfChanged(*this, pendingTrashScope_, std::optional(scope));
    setShowConfirmation(true);
}

void CleanViewModel::cancelConfirmation() {
    // Stopping the read comes first: its completion checks this stop request and returns, so a
    // late Trash reading cannot reopen the confirmation that is being cancelled.
    trashRead_.request_stop();
    setShowQuickCleanConfirmation(false);
    setShowConfirmation(false);
    assignIfChanged(*this, isQuickCleanFlow_, false);
    assignIfChanged(*this, quickCleanTrashCandidates_, {});
    quickCleanTrashIdentities_.clear();
    assignIfChanged(*this, pendingTrashScope_, std::optional<CleanTrashScope>());
}

// Leaves the pending scope in place, unlike cancelling, so a plan can still be built from it after
// the confirmation has closed.
void CleanViewModel::closeMoveConfirmation() { setShowConfirmation(false); }

}  // namespace novra
