#pragma once
// The one wording every removal screen uses for how much a move to the Trash takes away: "3 items, 2 MB"
// and the button or confirmation label "Move to Trash (3 items, 2 MB)". Pure: they read only their
// arguments, the interface-language lookup and the system's number locale.

#include <cstdint>
#include <string>

#include "app/core/language/app_language.h"

namespace novra {

// `itemCountPhrase`, then `figureSeparator` and the size: "unknown size" (translated) when `sizeUnknown`,
// else `bytes` as a file-style byte count in the system locale, prefixed with "≈" when `approximate`,
// between isolation marks (figure_in_sentence.h) so it reads right in a sentence of either direction.
std::string itemsAndSizeText(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language,
                             bool approximate = false);

// The figure line of a selection or a finding: `itemCountPhrase`, " · " and `bytes` as a file-style byte
// count in the system locale ("3 items · 2 MB"), through the interface-language lookup.
std::string itemsAndBytesLine(std::int64_t count, std::int64_t bytes, AppLanguage language);

// "Move to Trash" for a count of 0 or less, otherwise "Move to Trash (%@)" filled with the exact
// itemsAndSizeText; both translated.
std::string moveToTrashTitle(std::int64_t count, std::int64_t bytes, bool sizeUnknown, AppLanguage language);

}  // namespace novra
