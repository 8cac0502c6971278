#pragma once
// What the Clean review is about: the scope of a move confirmation and the figures of one category row.
// The review's computations over the view model's fields are members of CleanViewModel
// (clean_review_model.cpp). Its figures are running sums (CleanReviewTally) that every arriving finding
// and every change of selection keeps up to date, so reading them costs nothing however much was found.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/model/candidate.h"
#include "app/features/clean/model/clean_path_review.h"

namespace novra {

// The selected items of one category, or every selected item.
struct CleanTrashScope {
    enum class Kind { category, allSelected };

    Kind kind = Kind::allSelected;
    std::string category;  // a category's raw value; only for Kind::category

    static CleanTrashScope allSelected() { return {Kind::allSelected, {}}; }
    static CleanTrashScope forCategory(std::string category) { return {Kind::category, std::move(category)}; }

    friend bool operator==(const CleanTrashScope& a, const CleanTrashScope& b) {
        return a.kind == b.kind && (a.kind == Kind::allSelected || a.category == b.category);
    }
};

// One row of the category summary: what was found of a category and what of it is selected. Sums skip
// items of unknown size.
struct CleanCategorySummary {
    CleanCategoryID category;
    std::string title;
    std::int64_t foundCount = 0;
    std::int64_t foundBytes = 0;
    std::int64_t selectedCount = 0;
    std::int64_t selectedBytes = 0;

    static CleanCategorySummary make(CleanCategoryID category, std::string title,
                                     const std::vector<Candidate>& items,
                                     const std::unordered_set<Uuid>& selection);

    friend bool operator==(const CleanCategorySummary&, const CleanCategorySummary&) = default;
};

// The review's figures for one page. Sums skip items of unknown size.
struct CleanReviewFigures {
    std::int64_t foundCount = 0;  // unprotected findings (of the page's category)
    std::int64_t foundBytes = 0;
    std::int64_t headerCount = 0;  // selected: all selected, or those going to the Trash of the category
    std::int64_t headerBytes = 0;
    std::int64_t barCount = 0;  // what "Move to Trash" on this page would move
    std::int64_t barBytes = 0;
    std::int64_t protectedCount = 0;

    friend bool operator==(const CleanReviewFigures&, const CleanReviewFigures&) = default;
};

// What a running scan has found so far (every finding and its known bytes) and how much of the catalog's
// rules it has done, while that is known.
struct CleanScanFigures {
    std::int64_t items = 0;
    std::int64_t bytes = 0;
    std::optional<double> done = std::nullopt;

    friend bool operator==(const CleanScanFigures&, const CleanScanFigures&) = default;
};

// The running sums behind the review's figures: each finding is counted once as it arrives, and a change
// of selection moves the sums of the items it touches only. Protected findings count as protected and
// nothing else; a protected item in the selection never counts as selected.
class CleanReviewTally {
public:
    // What one category's unprotected findings add up to.
    struct Category {
        std::string id;  // the category's raw value
        std::int64_t foundCount = 0;
        std::int64_t foundBytes = 0;
        std::int64_t selectedCount = 0;  // selected, whatever their removal
        std::int64_t selectedBytes = 0;
        std::int64_t trashCount = 0;  // selected and going to the Trash (not deleted for good)
        std::int64_t trashBytes = 0;
    };

    // Forgets every finding.
    void clear();
    // Counts a finding that arrived, selected or not.
    void add(const Candidate& candidate, bool selected);
    // The finding `id` became selected or not (an unknown or protected one changes nothing). The caller
    // tells only real changes: selecting an item already selected would count it twice.
    void setSelected(const Uuid& id, bool selected);

    // The figures of a page: every category's, or one category's.
    CleanReviewFigures figures(const std::string* category) const;
    // The categories with unprotected findings, in the order their first one arrived.
    const std::vector<Category>& categories() const { return categories_; }
    std::int64_t findingCount() const { return findingCount_; }
    // The known bytes of every finding, protected ones included.
    std::int64_t allBytes() const { return allBytes_; }
    std::int64_t protectedCount() const { return protected_; }
    std::int64_t unprotectedCount() const { return unprotected_.foundCount; }
    // The known bytes of the selected unprotected findings.
    std::int64_t selectedBytes() const { return unprotected_.selectedBytes; }

private:
    // What a change of selection needs to know of a finding.
    struct Entry {
        std::size_t category;  // in categories_
        std::int64_t bytes;
        bool toTrash;
    };
    // Adds `sign` (1 or -1) times the entry to the selected sums of `sums`.
    static void select(Category& sums, const Entry& entry, int sign);

    std::vector<Category> categories_;
    std::unordered_map<std::string, std::size_t> categoryOf_;
    // The unprotected findings (one entry each, should two share an identifier).
    std::unordered_multimap<Uuid, Entry> entries_;
    Category unprotected_;  // the sums over every category
    std::int64_t findingCount_ = 0;
    std::int64_t allBytes_ = 0;
    std::int64_t protected_ = 0;
};

}  // namespace novra
