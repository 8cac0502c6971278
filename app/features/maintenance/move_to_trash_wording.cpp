/*
 * Puts a count and a size into the words of the move button, using the noun form that the
 * language's plural rules give for the count.
 */
#include "app/features/maintenance/move_to_trash_wording.h"

#include <string>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/localized.h"
#include "app/core/language/plural_category.h"
#include "app/core/language/text_format.h"

namespace novra {

QString itemCountPhrase(std::int64_t count, AppLanguage language) {
    return QString::fromStdString(std::to_string(count) + " " +
                                  itemsNoun(language, pluralCategoryForCount(count, language)));
}

QString moveToTrashButtonTitle(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language) {
    // With nothing to move the label drops the brackets.
    if (count <= 0) return QString::fromStdString(localized("Move to Trash"));
    // An unknown size replaces the figure and bytes is ignored, as in "3 items, unknown size".
    const std::string size = sizeUnknown ? localized("unknown size") : formatByteCount(bytes);
    const std::string phrase = itemCountPhrase(count, language).toStdString() + ", " + size;
    return QString::fromStdString(localizedFormat("Move to Trash (%@)", {phrase}));
}

}  // namespace novra
