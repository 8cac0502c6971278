#include "app/core/language/formatted_list.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <unordered_map>

namespace novra {

namespace {

// The list formatter of `language`, made once per language and thread (null when ICU has none).
const icu::ListFormatter* listFormatter(AppLanguage language) {
    thread_local std::unordered_map<AppLanguage, std::unique_ptr<icu::ListFormatter>> made;
    const auto [slot, added] = made.try_emplace(language);
    if (added) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu::Locale::forLanguageTag(std::string(rawValue(language)), status);
        if (U_SUCCESS(status)) slot->second.reset(icu::ListFormatter::createInstance(locale, status));
        if (U_FAILURE(status)) slot->second.reset();
    }
    return slot->second.get();
}

}  // namespace

std::string formattedList(const std::vector<std::string>& items, AppLanguage language) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::ListFormatter* formatter = listFormatter(language);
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
