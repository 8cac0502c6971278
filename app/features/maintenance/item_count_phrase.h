#pragma once
// "3 items": a count in plain digits, a blank and the interface language's plural noun for it, as the
// maintenance sheets put it into their titles and summaries.

#include <QString>
#include <cstdint>

#include "app/core/language/app_language.h"

namespace novra {

QString itemCountPhrase(std::int64_t count, AppLanguage language);

}  // namespace novra
