#include "app/core/language/formatted_list.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace novra {

std::string formattedList(const std::vector<std::string>& items, AppLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(rawValue(language)), status);
    std::unique_ptr<icu::ListFormatter> formatter;
    if (U_SUCCESS(status)) formatter.reset(icu::ListFormatter::createInstance(locale, status));
    std::vector<icu::UnicodeString> pieces;
    for (const std::string& item : items) pieces.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    if (formatter && U_SUCCESS(status)) {
        formatter->format(pieces.data(), static_cast<int32_t>(pieces.size()), joined, status);
    }
    if (!formatter || U_FAILURE(status)) {
        // No list data for the language: a plain comma list still names every item.
        joined.remove();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) joined.append(icu::UnicodeString::fromUTF8(", "));
            joined.append(pieces[i]);
        }
    }
    std::string result;
    joined.toUTF8String(result);
    return result;
}

}  // namespace novra
