#include "app/core/language/item_count_phrase.h"

#include "app/core/language/built_in_strings.h"
#include "app/core/language/plural_category.h"

namespace novra {

std::string itemCountPhrase(std::int64_t count, AppLanguage language) {
    return std::to_string(count) + " " + itemsNoun(language, pluralCategoryForCount(count, language));
}

}  // namespace novra
