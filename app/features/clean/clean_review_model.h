#pragma once
// What the Clean review is about: the scope of a move confirmation and the figures of one category row.
// The review's computations over the view model's fields are members of CleanViewModel
// (clean_review_model.cpp); nothing is cached, so each read reflects the current scan and selection.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core/model/candidate.h"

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

}  // namespace novra
