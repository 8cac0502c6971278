/*
 * Maps a count to its grammatical form in a language and gives each form a name as text. The count
 * is reduced to its magnitude and its last two digits before a switch on the language picks the
 * rule. Neither switch has a default label, which lets compiler warnings reveal an enumerator
 * without a case; the returns after them answer for values no case takes.
 */
#include "app/core/language/plural_category.h"

namespace novra {

std::string_view rawValue(PluralCategory category) {
    switch (category) {
        case PluralCategory::zero:
            return "zero";
        case PluralCategory::one:
            return "one";
        case PluralCategory::two:
            return "two";
        case PluralCategory::few:
            return "few";
        case PluralCategory::many:
            return "many";
        case PluralCategory::other:
            return "other";
    }
    return "other";
}

PluralCategory pluralCategoryForCount(std::int64_t count, AppLanguage language) {
    // Negating in unsigned arithmetic keeps the most negative count defined.
    const std::uint64_t n =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::uint64_t m = n % 100;
    switch (language) {
        case AppLanguage::zhHans:
        case AppLanguage::zhHant:
        case AppLanguage::ja:
        case AppLanguage::ko:
        case AppLanguage::tr:
            // Even a count of 1 is `other` here.
            return PluralCategory::other;
        case AppLanguage::fr:
        case AppLanguage::ptBR:
        case AppLanguage::hi:
            // Zero takes the singular too.
            return n <= 1 ? PluralCategory::one : PluralCategory::other;
        case AppLanguage::ru: {
            const std::uint64_t last = n % 10;
            // 21 is `one`, but 111 has m = 11 and ends up as `many`.
            if (last == 1 && m != 11) return PluralCategory::one;
            if (last >= 2 && last <= 4 && (m < 12 || m > 14)) return PluralCategory::few;
            return PluralCategory::many;
        }
        case AppLanguage::ar:
            if (n == 0) return PluralCategory::zero;
            if (n == 1) return PluralCategory::one;
            if (n == 2) return PluralCategory::two;
            // From here on the last two digits decide: 103 is `few`, 111 is `many`, and 100 to 102
            // are left for `other`.
            if (m >= 3 && m <= 10) return PluralCategory::few;
            if (m >= 11) return PluralCategory::many;
            return PluralCategory::other;
        case AppLanguage::en:
        case AppLanguage::de:
        case AppLanguage::es:
        case AppLanguage::it:
        case AppLanguage::nl:
            return n == 1 ? PluralCategory::one : PluralCategory::other;
    }
    return PluralCategory::other;
}

}  // namespace novra
