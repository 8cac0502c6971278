/*
 * Folds names and identifiers through ICU once, then answers each query with a plain substring
 * test on the folded UTF-8, which works only if the query went through the same folding.
 */
#include "app/features/apps/model/application_search.h"

#include <unicode/unistr.h>

namespace novra {

std::string foldedForSearch(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // Folding can change the length: "Straße" becomes "strasse", so a search for STRASSE finds it.
    unicode.foldCase();
    std::string folded;
    unicode.toUTF8String(folded);
    return folded;
}

ApplicationSearch::ApplicationSearch(const std::vector<InstalledApplication>& applications) {
    folded_.reserve(applications.size());
    for (const InstalledApplication& application : applications) {
        folded_.push_back({foldedForSearch(application.name),
                           application.bundleID ? foldedForSearch(*application.bundleID) : std::string(),
                           application.bundleID.has_value()});
    }
}

bool ApplicationSearch::matches(std::size_t index, std::string_view foldedQuery) const {
    if (foldedQuery.empty()) return true;
    // An index past the list matches nothing, but an empty query has already returned true.
    if (index >= folded_.size()) return false;
    const Folded& entry = folded_[index];
    if (entry.name.find(foldedQuery) != std::string::npos) return true;
    return entry.hasBundleID && entry.bundleID.find(foldedQuery) != std::string::npos;
}

}  // namespace novra
