#pragma once
// What the Clean review is about: the scope of a move confirmation and the figures of one category row.
// The review's computations over the view model's fields are members of CleanViewModel
// (clean_review_model.cpp); nothing is cached, so each read reflects the current scan and selection.

#include <cstdint>
#include <optional>
#include <string>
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

}  // namespace novra
