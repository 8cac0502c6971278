#pragma once
// The one ASCII lower-casing of the system (file extensions, identifiers compared as ASCII). Lower-casing
// every letter is `unicodeLowercased` (app/core/text/lowercase.h).

#include <string>
#include <string_view>

namespace novra {

// "A" to "Z" lowered; every other byte as it is.
std::string asciiLowercased(std::string_view text);

}  // namespace novra
