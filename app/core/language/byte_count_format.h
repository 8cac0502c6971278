#pragma once
// File-style byte counts ("999 bytes", "2 KB", "1.2 MB", "1.23 GB", "Zero KB") in the system's
// formatting locale, and their split into a number and a unit for large metric displays.
//
// Units are decimal (1 KB = 1000 bytes), from bytes up to EB. Counts under 1000 are shown in bytes;
// larger ones in the largest unit that keeps the number at least 1, rounded half up to 0 fraction
// digits in KB, 1 in MB and 2 from GB on (trailing zeros dropped); a count that rounds to 1000 of a
// unit is shown as 1 of the next ("999,999 bytes" → "1 MB"). Zero is spelled out in the locale's
// words. Number and unit are joined by a no-break space so they never wrap apart.
//
// The locale is the system's (LC_ALL, else LC_NUMERIC, else LANG), never the interface-language
// override: digits and separators follow what the user set for numbers. The one word a count may be,
// zero's, is the interface language's ("Null KB" in German) when no locale is given.
//
// What a locale needs for formatting is made once per locale and thread and reused.

#include <cstdint>
#include <string>

namespace novra {

// The ICU locale identifier ("de_DE", "ar", "en_US_POSIX" for "C") of the system's number formatting.
std::string systemFormattingLocale();

// `bytes` as a file-style byte count in the system formatting locale (zero in the interface language).
std::string formatByteCount(std::int64_t bytes);
// The same in the ICU locale `locale` ("de", "fr_FR", "ar_EG").
std::string formatByteCount(std::int64_t bytes, const std::string& locale);

struct ByteCountParts {
    std::string number;  // the leading number ("1,23"), or the whole text when it starts with none
    std::string unit;    // the rest with white space trimmed ("GB"); empty when the text has no number

    bool operator==(const ByteCountParts&) const = default;
};

// The formatted count split into its leading number (digits of any script, "." "," and the Arabic
// decimal and group separators) and its unit. The spelled-out zero has no leading number, so it comes
// back whole as the number with an empty unit.
ByteCountParts splitByteCount(std::int64_t bytes);
ByteCountParts splitByteCount(std::int64_t bytes, const std::string& locale);

// The split of an already formatted text (for callers that format elsewhere).
ByteCountParts splitFormattedByteCount(const std::string& formatted);

}  // namespace novra
