#pragma once
// Lower case of UTF-8 text, and its length in code points, for the leftover finders' name tests.

#include <cstddef>
#include <string>
#include <string_view>

namespace novra {

// Unicode lower case in the language-neutral mapping; invalid UTF-8 comes back with replacement marks.
std::string unicodeLowercased(std::string_view text);

// The number of code points of UTF-8 text.
std::size_t codePointLength(std::string_view text);

}  // namespace novra
