#pragma once
// The Apps screen's search: an application matches when its name, or its bundle identifier, contains the
// search text regardless of letter case (Unicode case folding). The folded texts of a listing are made
// once, so each keystroke is one pass of substring tests over the list.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/apps/installed_application.h"

namespace novra {

// `text` folded to compare without letter case (UTF-8 in and out).
std::string foldedForSearch(std::string_view text);

class ApplicationSearch {
public:
    ApplicationSearch() = default;
    // Folds the names and identifiers of `applications`; the list itself is not kept.
    explicit ApplicationSearch(const std::vector<InstalledApplication>& applications);

    // Whether the application at `index` of the list given at construction matches `foldedQuery` (the
    // search text through foldedForSearch). An empty query matches everything; the text is not trimmed.
    bool matches(std::size_t index, std::string_view foldedQuery) const;

private:
    struct Folded {
        std::string name;
        std::string bundleID;
        bool hasBundleID = false;
    };
    std::vector<Folded> folded_;
};

}  // namespace novra
