#include "app/core/text/localized_compare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace novra {

struct LocalizedComparator::Collation {
    std::unique_ptr<icu::Collator> collator;
};

LocalizedComparator::LocalizedComparator(Kind kind) : collation_(std::make_unique<Collation>()) {
    // The C and POSIX locales collate by code point, which puts "Banana" before "apple"; they mean "no
    // particular language", so the language-neutral order stands in for them.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") {
        locale = icu::Locale::getRoot();
    }
    UErrorCode status = U_ZERO_ERROR;
    collation_->collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collation_->collator) {
        status = U_ZERO_ERROR;
        collation_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (!collation_->collator) {
        return;  // compare() falls back to byte order
    }
    // Secondary strength: base letters and accents count, case does not.
    collation_->collator->setStrength(icu::Collator::SECONDARY);
    if (kind == Kind::standard) {
        status = U_ZERO_ERROR;
        collation_->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
}

LocalizedComparator::~LocalizedComparator() = default;
LocalizedComparator::LocalizedComparator(LocalizedComparator&&) noexcept = default;
LocalizedComparator& LocalizedComparator::operator=(LocalizedComparator&&) noexcept = default;

int LocalizedComparator::compare(std::string_view lhs, std::string_view rhs) const {
    if (collation_->collator) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = collation_->collator->compareUTF8(
            icu::StringPiece(lhs.data(), static_cast<int32_t>(lhs.size())),
            icu::StringPiece(rhs.data(), static_cast<int32_t>(rhs.size())), status);
        if (U_SUCCESS(status)) {
            return static_cast<int>(result);
        }
    }
    return lhs.compare(rhs) < 0 ? -1 : (lhs == rhs ? 0 : 1);
}

int localizedCaseInsensitiveCompare(std::string_view lhs, std::string_view rhs) {
    return LocalizedComparator(LocalizedComparator::Kind::caseInsensitive).compare(lhs, rhs);
}

int localizedStandardCompare(std::string_view lhs, std::string_view rhs) {
    return LocalizedComparator(LocalizedComparator::Kind::standard).compare(lhs, rhs);
}

}  // namespace novra
