#pragma once
// `localized` for widgets and view models: the interface-language text of `englishText` (with its
// placeholders filled), or of a built-in key, as a QString. Needs Qt Core only.

#include <QString>
#include <initializer_list>
#include <string_view>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/localized.h"

namespace novra {

inline QString localizedText(std::string_view englishText) {
    return QString::fromStdString(localized(englishText));
}

inline QString localizedText(std::string_view englishFormat,
                             std::initializer_list<FormatArgument> arguments) {
    return QString::fromStdString(localized(englishFormat, arguments));
}

// The built-in text of `key` in the language the interface speaks (the one `localized` translates to).
inline QString localizedText(BuiltInStringKey key) {
    return QString::fromStdString(builtInString(key, interfaceLanguage()));
}

// The interface-language text of `english` with its one "%@" replaced by `value`.
inline QString localizedFilled(const char* english, const QString& value) {
    return localizedText(english, {value.toStdString()});
}

}  // namespace novra
