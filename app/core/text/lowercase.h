#pragma once
// The one lower-casing of the system: ASCII letters only (`asciiLowercased`, which lives in platform so
// that the stand-ins use it too: file extensions, identifiers compared as ASCII), or every letter by
// Unicode's simple case mapping (paths and names compared ignoring case), and the length of UTF-8 text in
// code points.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/ascii_lowercase.h"  // asciiLowercased

namespace novra {

// Lower case by Unicode simple case mapping, one code point for one code point, so that a prefix of the
// result covers as many code points as the same prefix of the input, in no particular language. Bytes that
// are not valid UTF-8 stay as they are.
std::string unicodeLowercased(std::string_view text);

// The number of code points (an invalid UTF-8 sequence counts as one).
std::size_t codePointCount(std::string_view text);

// `text` without its first `count` code points (counted as codePointCount does).
std::string_view droppingCodePoints(std::string_view text, std::size_t count);

}  // namespace novra
