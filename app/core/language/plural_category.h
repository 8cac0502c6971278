#pragma once
// Which grammatical form a count takes in each interface language ("1 item", "2 items", "21 элемент").

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/core/language/app_language.h"

namespace novra {

enum class PluralCategory { zero, one, two, few, many, other };

inline constexpr std::array<PluralCategory, 6> kAllPluralCategories{
    PluralCategory::zero, PluralCategory::one,  PluralCategory::two,
    PluralCategory::few,  PluralCategory::many, PluralCategory::other};

std::string_view rawValue(PluralCategory category);

// The category of an integer count in `language`; a negative count is taken by its magnitude.
// The rules are those of whole numbers: Russian never answers `other`, and only Arabic uses `zero`,
// `two` and `many`.
PluralCategory pluralCategoryForCount(std::int64_t count, AppLanguage language);

}  // namespace novra
