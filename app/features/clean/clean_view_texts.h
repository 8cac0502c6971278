#pragma once
// The few phrases every view of the Clean screen builds its texts from: a count with its items noun
// ("3 items", "21 элемент") in the interface language, a byte count in the system's number format, and
// a localized format filled with such phrases.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "app/core/language/app_language.h"
#include "app/core/language/text_format.h"

namespace novra {

// `count` in plain digits, a blank and the items noun of `language` for that count.
QString countPhrase(std::int64_t count, AppLanguage language);
// `bytes` as a file-style byte count ("Zero KB", "1.2 MB").
QString byteText(std::int64_t bytes);
// The translation of `englishFormat` with its placeholders filled.
QString localizedFormatText(std::string_view englishFormat, std::initializer_list<FormatArgument> arguments);

}  // namespace novra
