#pragma once
// "3 items", "100,000 items", "21 элемент": a count with the digit grouping of the interface language
// in Latin digits (as byte counts show theirs), a blank and the items noun of that language for that
// count, as every title, summary and notice puts a count of items.

#include <cstdint>
#include <string>

#include "app/core/language/app_language.h"

namespace novra {

// `count` grouped by the rules of `language` ("100,000", "100.000", "1,00,000"), in Latin digits.
std::string groupedCount(std::int64_t count, AppLanguage language);

std::string itemCountPhrase(std::int64_t count, AppLanguage language);

}  // namespace novra
