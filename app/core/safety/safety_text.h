#pragma once
// Splits paths into components for the safety rules (lower-casing and code points are in
// app/core/text/lowercase.h).
// Internal to app/core/safety.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace novra::safety_text {

// The components between "/", empty ones dropped: "//a/b/" → {"a", "b"}.
std::vector<std::string_view> components(std::string_view path);

}  // namespace novra::safety_text
