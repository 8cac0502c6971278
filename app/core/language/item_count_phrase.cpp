#include "app/core/language/item_count_phrase.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <memory>
#include <unordered_map>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/plural_category.h"

namespace novra {

namespace {

// The count formatter of `language`, made once per language and thread: setting one up costs far more
// than formatting with it.
const icu::number::LocalizedNumberFormatter& countFormatter(AppLanguage language) {
    thread_local std::unordered_map<AppLanguage, std::unique_ptr<icu::number::LocalizedNumberFormatter>> made;
    std::unique_ptr<icu::number::LocalizedNumberFormatter>& slot = made[language];
    if (!slot) {
        // Latin digits in every language, so a count and the size beside it read in one script.
        const icu::Locale locale((std::string(rawValue(language)) + "@numbers=latn").c_str());
        slot = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(locale));
    }
    return *slot;
}

}  // namespace

std::string groupedCount(std::int64_t count, AppLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = countFormatter(language).formatInt(count, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(count);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string itemCountPhrase(std::int64_t count, AppLanguage language) {
    return groupedCount(count, language) + " " + itemsNoun(language, pluralCategoryForCount(count, language));
}

}  // namespace novra
