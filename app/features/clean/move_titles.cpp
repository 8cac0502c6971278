/*
 * Builds the wording for a number of items and their total size, and the trash title that wraps
 * it; a count of zero or less gives the plain title.
 */
#include "app/features/clean/move_titles.h"

#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/localized.h"
#include "app/core/language/plural_category.h"
#include "app/core/language/text_format.h"

namespace novra {

std::string itemsAndSizeText(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language,
                             bool approximate) {
    std::string text =
        std::to_string(count) + " " + itemsNoun(language, pluralCategoryForCount(count, language));
    text += ", ";
    // Returns before the size is formatted, so an unknown size ignores both the bytes and the
    // approximate flag.
    if (sizeUnknown) return text + localized("unknown size");
    if (approximate) text += "≈";
    return text + formatByteCount(bytes);
}

std::string moveToTrashTitle(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language) {
    if (count <= 0) return localized("Move to Trash");
    return localizedFormat("Move to Trash (%@)", {itemsAndSizeText(count, bytes, sizeUnknown, language)});
}

}  // namespace novra
