/*
 * Checks the exact text of byte counts and their split into number and unit, mostly through tables
 * of cases. The first three tests name a locale or pass finished text, so they do not depend on
 * the machine's settings. The last two go through the overloads without a locale: they set the
 * environment variables through scoped objects, choose an interface language, and end by passing
 * nullopt to applyLanguageBundle.
 */
#include "app/core/language/byte_count_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "app/core/language/localized.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

// Reaches the last unit, and its product with 100 no longer fits in 64 bits, so it exercises the
// 128-bit rounding.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// "\u00A0" is the no-break space between number and unit.
struct ByteCountCase {
    const char* locale;
    std::int64_t bytes;
    const char* formatted;
    // For zero this is the whole formatted text, since a word has no leading number to split off.
    const char* number;
    const char* unit;
};

// Each locale runs through the same edges: the word for zero, the singular, the last count in
// bytes, the first KB, a half rounded up, a carry into MB, two fraction digits, and the largest
// count.
const ByteCountCase kCases[] = {
    {"en", 0, "Zero\u00A0KB", "Zero\u00A0KB", ""},
    {"en", 1, "1\u00A0byte", "1", "byte"},
    {"en", 999, "999\u00A0bytes", "999", "bytes"},
    {"en", 1000, "1\u00A0KB", "1", "KB"},
    {"en", 1500, "2\u00A0KB", "2", "KB"},
    {"en", 999999, "1\u00A0MB", "1", "MB"},
    {"en", 1234000000, "1.23\u00A0GB", "1.23", "GB"},
    {"en", kLargest, "9.22\u00A0EB", "9.22", "EB"},

    {"de", 0, "Null\u00A0KB", "Null\u00A0KB", ""},
    {"de", 1, "1\u00A0Byte", "1", "Byte"},
    {"de", 999, "999\u00A0Byte", "999", "Byte"},
    {"de", 1000, "1\u00A0KB", "1", "KB"},
    {"de", 1500, "2\u00A0KB", "2", "KB"},
    {"de", 999999, "1\u00A0MB", "1", "MB"},
    {"de", 1234000000, "1,23\u00A0GB", "1,23", "GB"},
    {"de", kLargest, "9,22\u00A0EB", "9,22", "EB"},

    {"fr", 0, "Zéro\u00A0Ko", "Zéro\u00A0Ko", ""},
    {"fr", 1, "1\u00A0octet", "1", "octet"},
    {"fr", 999, "999\u00A0octets", "999", "octets"},
    {"fr", 1000, "1\u00A0Ko", "1", "Ko"},
    {"fr", 1500, "2\u00A0Ko", "2", "Ko"},
    {"fr", 999999, "1\u00A0Mo", "1", "Mo"},
    {"fr", 1234000000, "1,23\u00A0Go", "1,23", "Go"},
    {"fr", kLargest, "9,22\u00A0Eo", "9,22", "Eo"},

    // Arabic-Indic digits with the Arabic decimal separator (U+066B), which stays in the number.
    {"ar", 0, "صفر\u00A0كيلوبايت", "صفر\u00A0كيلوبايت", ""},
    {"ar", 1, "١\u00A0بايت", "١", "بايت"},
    {"ar", 999, "٩٩٩\u00A0بايت", "٩٩٩", "بايت"},
    {"ar", 1000, "١\u00A0كيلوبايت", "١", "كيلوبايت"},
    {"ar", 1500, "٢\u00A0كيلوبايت", "٢", "كيلوبايت"},
    {"ar", 999999, "١\u00A0ميغابايت", "١", "ميغابايت"},
    {"ar", 1234000000, "١٫٢٣\u00A0غيغابايت", "١٫٢٣", "غيغابايت"},
    {"ar", kLargest, "٩٫٢٢\u00A0إكسابايت", "٩٫٢٢", "إكسابايت"},

    {"hi", 0, "शून्य\u00A0KB", "शून्य\u00A0KB", ""},
    {"hi", 1, "1\u00A0बाइट", "1", "बाइट"},
    {"hi", 999, "999\u00A0बाइट", "999", "बाइट"},
    {"hi", 1000, "1\u00A0KB", "1", "KB"},
    {"hi", 1500, "2\u00A0KB", "2", "KB"},
    {"hi", 999999, "1\u00A0MB", "1", "MB"},
    {"hi", 1234000000, "1.23\u00A0GB", "1.23", "GB"},
    {"hi", kLargest, "9.22\u00A0EB", "9.22", "EB"},
};

TEST(ByteCountFormatTest, FormatsAndSplitsInEachLocale) {
    for (const ByteCountCase& c : kCases) {
        // Adds locale and count to a failure message, as the loop would otherwise not tell which
        // row failed.
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.bytes));
        EXPECT_EQ(formatByteCount(c.bytes, c.locale), c.formatted);
        // The extra parentheses keep the macro from reading the comma inside the braces as an
        // argument separator.
        EXPECT_EQ(splitByteCount(c.bytes, c.locale), (ByteCountParts{c.number, c.unit}));
    }
}

TEST(ByteCountFormatTest, RoundsHalfUpPerUnitAndCarriesIntoTheNextUnit) {
    // The pairs sit on both sides of a rounding edge: 2499 + 500 gives 2 KB, 2500 + 500 gives 3
    // KB. 999,950,000 is 1000.0 MB after rounding and so becomes 1 GB. 1,005,000,000 must give
    // 1.01, where a double holding 1.005 lies slightly below the half. The minimum has no positive
    // counterpart in 64 bits.
    const struct {
        std::int64_t bytes;
        const char* formatted;
    } cases[] = {
        {2499, "2\u00A0KB"},
        {2500, "3\u00A0KB"},
        {999499, "999\u00A0KB"},
        {1249999, "1.2\u00A0MB"},
        {1250000, "1.3\u00A0MB"},
        {999950000, "1\u00A0GB"},
        {1005000000, "1.01\u00A0GB"},
        {2000000000, "2\u00A0GB"},
        {1234567890123, "1.23\u00A0TB"},
        {-1500, "-2\u00A0KB"},
        {std::numeric_limits<std::int64_t>::min(), "-9.22\u00A0EB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatByteCount(c.bytes, "en"), c.formatted) << c.bytes;
    }
    EXPECT_EQ(splitByteCount(-1500, "en"), (ByteCountParts{"-2", "KB"}));
}

TEST(ByteCountFormatTest, SplitKeepsEitherSeparatorInsideTheNumberAndTrimsTheUnit) {
    // Comma and full stop count as part of the number whatever the locale, even together. U+202F,
    // the narrow no-break space, ends the number and is trimmed from the unit like the trailing
    // space.
    const struct {
        const char* text;
        ByteCountParts parts;
    } cases[] = {
        {"1,5 MB", {"1,5", "MB"}},
        {"1.234,5\u00A0GB", {"1.234,5", "GB"}},
        {"12\u202FKo ", {"12", "Ko"}},
        {"Zero KB", {"Zero KB", ""}},
        {"", {"", ""}},
        {"42", {"42", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitFormattedByteCount(c.text), c.parts) << c.text;
    }
}

TEST(ByteCountFormatTest, SystemLocaleComesFromTheEnvironmentNotTheInterfaceLanguage) {
    // The rows add one variable at a time to show that LC_ALL beats LC_NUMERIC, which beats LANG;
    // the last two cover the C locale and no setting at all.
    const struct {
        const char* all;
        const char* numeric;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR"},
        {"ar_EG.UTF-8@latin", "fr_FR.UTF-8", "de_DE.UTF-8", "ar_EG"},
        {nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
        {nullptr, nullptr, nullptr, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        // A std::string cannot be built from a null pointer, so null is turned into nullopt first.
        const auto optional = [](const char* value) {
            return value ? std::optional<std::string>(value) : std::nullopt;
        };
        // The three objects live until the end of the loop body, so the expectation runs while
        // they are in force.
        test::ScopedEnvironment all("LC_ALL", optional(c.all));
        test::ScopedEnvironment numeric("LC_NUMERIC", optional(c.numeric));
        test::ScopedEnvironment lang("LANG", optional(c.lang));
        EXPECT_EQ(systemFormattingLocale(), c.expected);
    }

    // LC_ALL has to be out of the way, or it would win over the LC_NUMERIC set next.
    test::ScopedEnvironment all("LC_ALL", std::nullopt);
    test::ScopedEnvironment numeric("LC_NUMERIC", "de_DE.UTF-8");
    applyLanguageBundle(AppLanguage::fr);
    // German separators and "GB" rather than "Go" show that both number and unit ignore the French
    // interface.
    EXPECT_EQ(formatByteCount(1234000000), "1,23\u00A0GB");
    EXPECT_EQ(splitByteCount(1234000000), (ByteCountParts{"1,23", "GB"}));
    applyLanguageBundle(std::nullopt);
}

// Zero is the one count that is a word: it is the interface language's, whatever the system's digits.
TEST(ByteCountFormatTest, ZeroIsSpelledInTheInterfaceLanguage) {
    // A fixed English locale keeps digits and unit the same in every row, so the word for zero is
    // the one thing that changes.
    test::ScopedEnvironment all("LC_ALL", "en_US.UTF-8");
    const struct {
        AppLanguage language;
        const char* zero;
    } cases[] = {
        {AppLanguage::en, "Zero\u00A0KB"},
        {AppLanguage::de, "Null\u00A0KB"},
        {AppLanguage::ar, "\u0635\u0641\u0631\u00A0KB"},
    };
    for (const auto& c : cases) {
        applyLanguageBundle(c.language);
        EXPECT_EQ(formatByteCount(0), c.zero) << rawValue(c.language);
        // The split returns the spelled zero whole, with its unit still inside the number.
        EXPECT_EQ(splitByteCount(0), (ByteCountParts{c.zero, ""}));
        EXPECT_EQ(formatByteCount(1234000000), "1.23\u00A0GB") << "the digits stay the system's";
    }
    applyLanguageBundle(std::nullopt);
}

}  // namespace
}  // namespace novra
