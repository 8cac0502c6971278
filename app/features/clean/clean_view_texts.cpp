/*
 * Hands numbers and English formats to the language helpers, which work in std::string, and
 * converts each finished text to a QString as the last step.
 */
#include "app/features/clean/clean_view_texts.h"

#include <string>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/plural_category.h"

namespace novra {

// std::to_string groups no digits, so 12000 stays "12000" before the blank and the noun.
QString countPhrase(std::int64_t count, AppLanguage language) {
    return QString::fromStdString(std::to_string(count) + " " +
                                  itemsNoun(language, pluralCategoryForCount(count, language)));
}

QString byteText(std::int64_t bytes) { return QString::fromStdString(formatByteCount(bytes)); }

QString localizedFormatText(std::string_view englishFormat, std::initializer_list<FormatArgument> arguments) {
    return QString::fromStdString(localizedFormat(englishFormat, arguments));
}

}  // namespace novra
