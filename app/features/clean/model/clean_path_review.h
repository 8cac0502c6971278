#pragma once
// Which page of the review the Clean screen shows: the category cards (summary), the paths of every
// category (all), or the paths of one category.

#include <string>

namespace novra {

class CleanPathReview {
public:
    enum class Page { summary, all, category };

    static CleanPathReview summary() { return CleanPathReview(Page::summary, {}); }
    static CleanPathReview all() { return CleanPathReview(Page::all, {}); }
    static CleanPathReview category(std::string identifier) {
        return CleanPathReview(Page::category, std::move(identifier));
    }

    Page page() const { return page_; }
    // The category identifier of a category page; empty otherwise.
    const std::string& categoryID() const { return category_; }

    friend bool operator==(const CleanPathReview&, const CleanPathReview&) = default;

private:
    CleanPathReview(Page page, std::string category) : page_(page), category_(std::move(category)) {}

    Page page_;
    std::string category_;
};

}  // namespace novra
