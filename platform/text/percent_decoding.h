#pragma once
// Percent-encoded text ("%20" for a space), as links and Trash information files carry it.

#include <optional>
#include <string>
#include <string_view>

namespace novra {

// The value of one hexadecimal digit, either case; -1 for any other character.
int hexDigitValue(char c);

// `text` with every "%XY" replaced by the byte it encodes; none when a "%" is not followed by two
// hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace novra
