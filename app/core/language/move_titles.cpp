#include "app/core/language/move_titles.h"

#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localized.h"

namespace novra {

std::string itemsAndSizeText(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language,
                             bool approximate) {
    std::string text = itemCountPhrase(count, language) + ", ";
    if (sizeUnknown) return text + localized("unknown size");
    if (approximate) text += "≈";
    return text + formatByteCount(bytes);
}

std::string itemsAndBytesLine(std::int64_t count, std::int64_t bytes, AppLanguage language) {
    return localized("%@ · %@", {itemCountPhrase(count, language), formatByteCount(bytes)});
}

std::string moveToTrashTitle(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language) {
    if (count <= 0) return localized("Move to Trash");
    return localized("Move to Trash (%@)", {itemsAndSizeText(count, bytes, sizeUnknown, language)});
}

}  // namespace novra
