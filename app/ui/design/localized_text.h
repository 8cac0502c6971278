#pragma once
// `localized` for widgets: the interface-language text of `englishText` as a QString, and of a format
// with one "%@" filled in.

#include <QString>
#include <string_view>

#include "app/core/language/localized.h"
#include "app/core/language/text_format.h"

namespace novra {

inline QString localizedText(std::string_view englishText) {
    return QString::fromStdString(localized(englishText));
}

// The interface-language text of `english` with its one "%@" replaced by `value`.
inline QString localizedFilled(const char* english, const QString& value) {
    return QString::fromStdString(localizedFormat(english, {value.toStdString()}));
}

}  // namespace novra
