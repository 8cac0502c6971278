#pragma once
// `localized` for widgets and view models: the interface-language text of `englishText` (with its
// placeholders filled) as a QString. Needs Qt Core only.

#include <QString>
#include <initializer_list>
#include <string_view>

#include "app/core/language/localized.h"

namespace novra {

inline QString localizedText(std::string_view englishText) {
    return QString::fromStdString(localized(englishText));
}

inline QString localizedText(std::string_view englishFormat,
                             std::initializer_list<FormatArgument> arguments) {
    return QString::fromStdString(localized(englishFormat, arguments));
}

// The interface-language text of `english` with its one "%@" replaced by `value`.
inline QString localizedFilled(const char* english, const QString& value) {
    return localizedText(english, {value.toStdString()});
}

}  // namespace novra
