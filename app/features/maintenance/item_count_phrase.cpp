/*
 * Joins a count and its plural noun into one phrase; the digits carry no group separator, so 1200
 * starts the phrase as "1200 ".
 */
#include "app/features/maintenance/item_count_phrase.h"

#include <string>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/plural_category.h"

namespace novra {

QString itemCountPhrase(std::int64_t count, AppLanguage language) {
    return QString::fromStdString(std::to_string(count) + " " +
                                  itemsNoun(language, pluralCategoryForCount(count, language)));
}

}  // namespace novra
