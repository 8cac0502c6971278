#include "app/core/language/item_count_phrase.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/plural_category.h"

namespace novra {

std::string groupedCount(std::int64_t count, AppLanguage language) {
    // Latin digits in every language, so a count and the size beside it read in one script.
    const icu::Locale locale((std::string(rawValue(language)) + "@numbers=latn").c_str());
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(locale).formatInt(count, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(count);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string itemCountPhrase(std::int64_t count, AppLanguage language) {
    return groupedCount(count, language) + " " + itemsNoun(language, pluralCategoryForCount(count, language));
}

}  // namespace novra
