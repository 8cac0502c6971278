#pragma once
// `localized` for widgets: the interface-language text of `englishText` as a QString.

#include <QString>
#include <string_view>

#include "app/core/language/localized.h"

namespace novra {

inline QString localizedText(std::string_view englishText) {
    return QString::fromStdString(localized(englishText));
}

}  // namespace novra
