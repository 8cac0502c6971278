#pragma once
// The words of the maintenance sheets for how much a move to the Trash takes away: "3 items" with the
// interface language's plural noun, and the label "Move to Trash (3 items, 2 MB)" of their move buttons
// and confirmations. Sizes follow the system's number format.

#include <QString>
#include <cstdint>

#include "app/core/language/app_language.h"

namespace novra {

// The count in plain digits, a blank and the items noun of `language` for that count.
QString itemCountPhrase(std::int64_t count, AppLanguage language);

// "Move to Trash" for no item; else "Move to Trash (%@)" with the count phrase, ", " and the size
// (the localized "unknown size" when `sizeUnknown`).
QString moveToTrashButtonTitle(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language);

}  // namespace novra
