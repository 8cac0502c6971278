#pragma once
// Text helpers shared by the safety rules: case folding of paths, splitting into components and prefix tests.
// Internal to app/core/safety.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace novra::safety_text {

// Lower case by Unicode simple case mapping, one code point for one code point, so that a prefix of the
// result covers as many code points as the same prefix of the input. Bytes that are not valid UTF-8 stay
// as they are.
std::string lowercased(std::string_view text);

// The number of code points (an invalid UTF-8 sequence counts as one).
std::size_t codePointCount(std::string_view text);

// `text` without its first `count` code points (counted as codePointCount does).
std::string_view droppingCodePoints(std::string_view text, std::size_t count);

// The components between "/", empty ones dropped: "//a/b/" → {"a", "b"}.
std::vector<std::string_view> components(std::string_view path);

// `text` equals `prefix` or begins with `prefix` followed by "/". A plain text test.
bool isAtOrBelow(std::string_view text, std::string_view prefix);

// `text` begins with `prefix` followed by "/".
bool isBelow(std::string_view text, std::string_view prefix);

}  // namespace novra::safety_text
