#pragma once
// Splits paths into components for the safety rules (lower-casing and code points are in
// app/core/text/lowercase.h).
// Internal to app/core/safety.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace novra::safety_text {

// The components between "/", empty ones dropped: "//a/b/" → {"a", "b"}.
std::vector<std::string_view> components(std::string_view path);

// The first components of a path and how many it has in all, without allocating: the rules that look at
// the leading folders run for every walked file.
struct LeadingComponents {
    std::array<std::string_view, 5> first;  // the first five (fewer when the path has fewer)
    std::size_t count = 0;                  // all of them
};
LeadingComponents leadingComponents(std::string_view path);

}  // namespace novra::safety_text
