/*
 * Joins a counted noun and a file-style size into one text; moveToTrashTitle puts that text
 * between the parentheses of its translated label.
 */
#include "app/core/language/move_titles.h"

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localized.h"

namespace novra {

std::string itemsAndSizeText(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language,
                             bool approximate) {
    const std::string text = itemCountPhrase(count, language) + figureSeparator(language);
    // Returns before `bytes` and `approximate` are read, so neither shows.
    if (sizeUnknown) return text + localized("unknown size");
    // The "≈" goes inside the isolation marks and so stays beside its number.
    return text + isolatedFigure((approximate ? "≈" : "") + formatByteCount(bytes));
}

std::string itemsAndBytesLine(std::int64_t count, std::int64_t bytes, AppLanguage language) {
    return localized("%@ · %@", {itemCountPhrase(count, language), byteCountInSentence(bytes)});
}

std::string moveToTrashTitle(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language) {
    if (count <= 0) return localized("Move to Trash");
    // Leaves `approximate` at its default of false.
    return localized("Move to Trash (%@)", {itemsAndSizeText(count, bytes, sizeUnknown, language)});
}

}  // namespace novra
