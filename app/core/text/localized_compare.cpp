#include "app/core/text/localized_compare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <string>

namespace novra {

struct LocalizedComparator::Collation {
    std::unique_ptr<icu::Collator> collator;
    std::u16string text;  // appendSortKey's text in UTF-16, its room kept for the next call
};

namespace {

// `text` in UTF-16 in `out`, a byte sequence that is not UTF-8 as U+FFFD (as the collator reads UTF-8).
bool toUtf16(std::string_view text, std::u16string& out) {
    out.resize(text.size());  // never more UTF-16 units than UTF-8 bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return false;
    out.resize(static_cast<std::size_t>(length));
    return true;
}

}  // namespace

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

void LocalizedComparator::appendSortKey(std::string_view text, std::string& key) const {
    if (collation_->collator && toUtf16(text, collation_->text)) {
        const std::u16string& utf16 = collation_->text;
        const std::size_t start = key.size();
        // Room for a key of a usual length; a longer one is asked for again with the length it needs.
        std::size_t room = 2 * utf16.size() + 32;
        for (int attempt = 0; attempt < 2; ++attempt) {
            key.resize(start + room);
            const int32_t length = collation_->collator->getSortKey(
                utf16.data(), static_cast<int32_t>(utf16.size()),
                reinterpret_cast<std::uint8_t*>(key.data() + start), static_cast<int32_t>(room));
            if (length <= 0) break;
            if (static_cast<std::size_t>(length) <= room) {
                key.resize(start + static_cast<std::size_t>(length) - 1);  // without the closing zero byte
                return;
            }
            room = static_cast<std::size_t>(length);
        }
        key.resize(start);
    }
    // As compare() without a collator: byte order.
    key.append(text);
}

int localizedCaseInsensitiveCompare(std::string_view lhs, std::string_view rhs) {
    return LocalizedComparator(LocalizedComparator::Kind::caseInsensitive).compare(lhs, rhs);
}

int localizedStandardCompare(std::string_view lhs, std::string_view rhs) {
    return LocalizedComparator(LocalizedComparator::Kind::standard).compare(lhs, rhs);
}

}  // namespace novra
