#pragma once
// "3 items", "21 элемент": a count in plain digits, a blank and the items noun of the interface language
// for that count, as every title, summary and notice puts a count of items.

#include <cstdint>
#include <string>

#include "app/core/language/app_language.h"

namespace novra {

std::string itemCountPhrase(std::int64_t count, AppLanguage language);

}  // namespace novra
