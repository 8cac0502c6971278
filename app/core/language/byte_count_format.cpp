/*
 * Turns a signed byte count into text such as "1.23 GB" and cuts such text back into number and
 * unit. Rounding is done here on integers: a unit is chosen, the magnitude is scaled and rounded,
 * and the result goes to ICU as plain decimal text to receive the locale's digits and separators.
 * Unit words come from a table here, while plural categories and the word for zero come from ICU.
 * The ICU objects are cached per thread, so they need no lock.
 */
#include "app/core/language/byte_count_format.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "app/core/language/localized.h"

namespace novra {
namespace {

// The words of one language: the forms of "byte" by plural category, then KB … EB.
struct UnitNames {
    std::string_view language;
    std::string_view byteOne;
    // Used for the plural category "few". Categories without a field of their own, such as "many",
    // take byteOther: in Russian 3 gives "байта" and 5 gives "байт".
    std::string_view byteFew;
    std::string_view byteOther;
    // Index n stands for 1000^(n+1) bytes, so the order must stay ascending and in step with
    // kFractionDigits in formatByteCount.
    std::array<std::string_view, 6> units;
};

constexpr std::array<std::string_view, 6> kLatinUnits{"KB", "MB", "GB", "TB", "PB", "EB"};

// The interface languages; any other locale takes the English words with its own digits.
constexpr std::array<UnitNames, 15> kUnitNames{{
    {"en", "byte", "bytes", "bytes", kLatinUnits},
    {"de", "Byte", "Byte", "Byte", kLatinUnits},
    {"es", "byte", "bytes", "bytes", kLatinUnits},
    {"fr", "octet", "octets", "octets", {"Ko", "Mo", "Go", "To", "Po", "Eo"}},
    {"it", "byte", "byte", "byte", kLatinUnits},
    {"pt", "byte", "bytes", "bytes", kLatinUnits},
    {"nl", "byte", "bytes", "bytes", kLatinUnits},
    {"tr", "bayt", "bayt", "bayt", kLatinUnits},
    {"ru", "байт", "байта", "байт", {"КБ", "МБ", "ГБ", "ТБ", "ПБ", "ЭБ"}},
    {"ar", "بايت", "بايت", "بايت", {"كيلوبايت", "ميغابايت", "غيغابايت", "تيرابايت", "بيتابايت", "إكسابايت"}},
    {"hi", "बाइट", "बाइट", "बाइट", kLatinUnits},
    {"ja", "バイト", "バイト", "バイト", kLatinUnits},
    {"ko", "바이트", "바이트", "바이트", kLatinUnits},
    {"zh-Hans", "字节", "字节", "字节", kLatinUnits},
    {"zh-Hant", "位元組", "位元組", "位元組", kLatinUnits},
}};

// Counts times 100 exceed 64 bits; GCC's 128-bit integer keeps the rounding exact.
__extension__ typedef unsigned __int128 Wide;

constexpr std::string_view kNoBreakSpace = "\u00A0";

const UnitNames& unitNamesFor(const icu::Locale& locale) {
    std::string language = locale.getLanguage();
    if (language == "zh") {
        const std::string_view script = locale.getScript();
        const std::string_view country = locale.getCountry();
        // An explicit script wins over the country: zh_TW is traditional, zh_Hans_HK simplified,
        // and a bare zh simplified.
        const bool traditional =
            script == "Hant" || (script.empty() && (country == "TW" || country == "HK" || country == "MO"));
        language = traditional ? "zh-Hant" : "zh-Hans";
    }
    for (const UnitNames& names : kUnitNames) {
        if (names.language == language) return names;
    }
    // The fallback is the first row, so English must stay at the front of the table.
    return kUnitNames.front();
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// What formatting a count in one locale needs, made once per locale and thread and reused: setting up an
// ICU formatter costs far more than a formatting.
struct LocaleFormatters {
    explicit LocaleFormatters(const std::string& name);

    // Must stay the first member: names, decimal and zero are initialized from it, and members are
    // initialized in declaration order.
    icu::Locale locale;
    const UnitNames* names;
    // Sets a maximum of two fraction digits and no minimum, which is what turns "1.00" into "1".
    icu::number::LocalizedNumberFormatter decimal;
    std::unique_ptr<icu::PluralRules> plurals;  // null when the locale has none
    std::string zero;                           // "Zero", "Null", "Zéro", "صفر"
};

// Entries are never erased, so the reference stays valid until the calling thread ends; it must
// not be kept beyond that. A constructor that throws leaves a null slot, and the next call tries
// again.
const LocaleFormatters& formattersFor(const std::string& name) {
    thread_local std::unordered_map<std::string, std::unique_ptr<const LocaleFormatters>> made;
    std::unique_ptr<const LocaleFormatters>& slot = made[name];
    if (!slot) slot = std::make_unique<const LocaleFormatters>(name);
    return *slot;
}

// `decimal` ("-1.23", "999") with the locale's digits, separators and minus sign; at most two fraction
// digits are ever passed, already rounded.
std::string formatDecimal(const std::string& decimal, const LocaleFormatters& formatters) {
    UErrorCode status = U_ZERO_ERROR;
    // The number is passed as text rather than as a double, so the digits rounded earlier reach
    // ICU exactly.
    const auto formatted = formatters.decimal.formatDecimal(icu::StringPiece(decimal), status);
    if (U_FAILURE(status)) return decimal;
    const icu::UnicodeString text = formatted.toString(status);
    return U_SUCCESS(status) ? toUtf8(text) : decimal;
}

std::string_view byteWord(std::uint64_t count, const LocaleFormatters& formatters) {
    const UnitNames& names = *formatters.names;
    if (!formatters.plurals) return count == 1 ? names.byteOne : names.byteOther;
    // The caller passes counts below 1000, so the narrowing loses nothing. In Russian 21 selects
    // "one", 22 "few" and 25 "many", which falls through to byteOther.
    const icu::UnicodeString keyword = formatters.plurals->select(static_cast<int32_t>(count));
    if (keyword == icu::UnicodeString(u"one")) return names.byteOne;
    if (keyword == icu::UnicodeString(u"few")) return names.byteFew;
    return names.byteOther;
}

// "Zero", "Null", "Zéro", "صفر": the locale's word for 0 with its first letter in title case.
std::string spelledZero(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat spellout(icu::URBNF_SPELLOUT, locale, status);
    icu::UnicodeString word;
    if (U_SUCCESS(status)) spellout.format(static_cast<int32_t>(0), word);
    // Also reached when ICU could not build the spell-out rules, since the word is then still
    // empty.
    if (word.isEmpty()) return "Zero";
    // Works on a whole code point, which may take two UTF-16 units; U16_LENGTH skips the same
    // number when the rest is appended. Scripts without case, such as Arabic, come through
    // unchanged.
    const UChar32 first = word.char32At(0);
    icu::UnicodeString titled(u_totitle(first));
    titled.append(word, U16_LENGTH(first), word.length() - U16_LENGTH(first));
    return toUtf8(titled);
}

LocaleFormatters::LocaleFormatters(const std::string& name)
    : locale(name.c_str()),
      names(&unitNamesFor(locale)),
      decimal(
          icu::number::NumberFormatter::withLocale(locale).precision(icu::number::Precision::maxFraction(2))),
      zero(spelledZero(locale)) {
    UErrorCode status = U_ZERO_ERROR;
    // forLocale hands over a new object that the caller must delete, hence the unique_ptr.
    plurals.reset(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status)) plurals.reset();
}

// `value` / 10^digits as a plain decimal text ("123", "1.2", "9.22").
std::string decimalText(Wide value, int digits, bool negative) {
    // The values passed stay below 100000 (under 1000 units times a scale of at most 100), so 64
    // bits are enough.
    std::string text = std::to_string(static_cast<std::uint64_t>(value));
    // Zeros go in front until one digit is left of the point: 5 with two digits becomes "005",
    // then "0.05", while 123 becomes "1.23" without padding.
    if (digits > 0) {
        while (static_cast<int>(text.size()) <= digits) text.insert(text.begin(), '0');
        text.insert(text.end() - digits, '.');
    }
    if (negative) text.insert(text.begin(), '-');
    return text;
}

std::string localeFromPosixName(std::string name) {
    // Cuts off the character set and modifier: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8"
    // becomes "C" for the test below. With neither mark present, the whole name is kept.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
    return name;
}

bool isNumberCharacter(UChar32 c) {
    // Digits of every script, the full stop and comma, and the Arabic decimal and group separators.
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER || u_charType(c) == U_OTHER_NUMBER ||
           u_charType(c) == U_LETTER_NUMBER || c == '.' || c == ',' || c == 0x066B || c == 0x066C;
}

// Walks code points from both ends, because the no-break spaces take several bytes in UTF-8.
// u_isUWhiteSpace counts them as white space, which u_isWhitespace does not.
std::string trimmedWhiteSpace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!u_isUWhiteSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    // Text made of white space alone has begin at its end already, so this loop is skipped and the
    // result is empty.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, 0, previous, c);
        if (!u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

}  // namespace

std::string systemFormattingLocale() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (value && *value) return localeFromPosixName(value);
    }
    return localeFromPosixName("");
}

std::string formatByteCount(std::int64_t bytes) {
    const std::string locale = systemFormattingLocale();
    if (bytes != 0) return formatByteCount(bytes, locale);
    // Zero is a word, not digits: it is spelled in the language the interface speaks.
    thread_local std::unordered_map<AppLanguage, std::string> zeros;
    const AppLanguage language = interfaceLanguage();
    // Inserts an empty text on the first request for a language, which is then filled once; later
    // calls on this thread reuse it.
    auto [zero, added] = zeros.try_emplace(language);
    if (added) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale spoken = icu::Locale::forLanguageTag(std::string(rawValue(language)), status);
        zero->second = spelledZero(U_SUCCESS(status) ? spoken : icu::Locale::getEnglish());
    }
    // The word follows the interface and the unit the system locale, so a German interface on a
    // French system shows "Null Ko".
    return zero->second + std::string(kNoBreakSpace) + std::string(formattersFor(locale).names->units[0]);
}

std::string formatByteCount(std::int64_t bytes, const std::string& localeName) {
    const LocaleFormatters& formatters = formattersFor(localeName);
    const UnitNames& names = *formatters.names;
    // The sign is set aside and put back by decimalText, so halves round away from zero: -1500
    // gives "-2 KB".
    const bool negative = bytes < 0;
    // Magnitude without overflow for the most negative count.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(bytes + 1)) + 1 : static_cast<std::uint64_t>(bytes);

    if (magnitude == 0) return formatters.zero + std::string(kNoBreakSpace) + std::string(names.units[0]);
    if (magnitude < 1000) {
        return formatDecimal(decimalText(magnitude, 0, negative), formatters) + std::string(kNoBreakSpace) +
               std::string(byteWord(magnitude, formatters));
    }

    constexpr std::array<int, 6> kFractionDigits{0, 1, 2, 2, 2, 2};
    std::size_t unit = 0;
    Wide divisor = 1000;
    // Moves up while the number would have four or more digits: 1,234,000,000 is 1,234,000 KB,
    // then 1234 MB, then 1 GB, where it stops. EB has no next unit.
    while (unit + 1 < names.units.size() && magnitude / divisor >= 1000) {
        divisor *= 1000;
        ++unit;
    }
    Wide scale = 1;
    for (int i = 0; i < kFractionDigits[unit]; ++i) scale *= 10;
    // Half a divisor is added before the truncating division. For 1,234,000,000 in GB this is
    // (123,400,000,000 + 500,000,000) / 1,000,000,000 = 123, shown as "1.23".
    Wide rounded = (static_cast<Wide>(magnitude) * scale + divisor / 2) / divisor;
    if (rounded >= 1000 * scale && unit + 1 < names.units.size()) {
        // 999,999 bytes rounds to 1000 KB: say 1 MB instead.
        divisor *= 1000;
        // One step is enough, as fewer than 1000 units round to at most 1000. The figure is
        // computed again from the magnitude, not from the rounded value, so it is not rounded
        // twice.
        ++unit;
        scale = 1;
        for (int i = 0; i < kFractionDigits[unit]; ++i) scale *= 10;
        rounded = (static_cast<Wide>(magnitude) * scale + divisor / 2) / divisor;
    }
    return formatDecimal(decimalText(rounded, kFractionDigits[unit], negative), formatters) +
           std::string(kNoBreakSpace) + std::string(names.units[unit]);
}

ByteCountParts splitFormattedByteCount(const std::string& formatted) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(formatted.data());
    const int32_t length = static_cast<int32_t>(formatted.size());
    int32_t offset = 0;
    // A leading minus sign (with its bidirectional mark in Arabic) belongs to the number.
    int32_t numberStart = 0;
    while (offset < length) {
        int32_t next = offset;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // Holds while nothing but signs and marks has been read, so a mark followed by a minus is
        // taken whole; a minus after the first digit ends the number.
        const bool sign = offset == numberStart && (c == '-' || c == 0x2212 || c == 0x061C || c == 0x200E);
        if (sign) {
            numberStart = next;
        } else if (!isNumberCharacter(c)) {
            break;
        }
        offset = next;
    }
    // No digit or separator was found, as in "Zero KB" or an empty text.
    if (offset == numberStart) return {formatted, ""};
    return {formatted.substr(0, static_cast<std::size_t>(offset)),
            trimmedWhiteSpace(std::string_view(formatted).substr(static_cast<std::size_t>(offset)))};
}

ByteCountParts splitByteCount(std::int64_t bytes) { return splitFormattedByteCount(formatByteCount(bytes)); }

ByteCountParts splitByteCount(std::int64_t bytes, const std::string& locale) {
    return splitFormattedByteCount(formatByteCount(bytes, locale));
}

}  // namespace novra
