#pragma once
// A list of names written the way an interface language writes lists ("A, B and C", "A, B und C").

#include <string>
#include <vector>

#include "app/core/language/app_language.h"

namespace novra {

// `items` joined the way `language` writes a list, in the given order; a plain comma list when the
// language has no list data.
std::string formattedList(const std::vector<std::string>& items, AppLanguage language);

}  // namespace novra
