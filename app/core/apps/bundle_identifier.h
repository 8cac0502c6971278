#pragma once
// The syntax tests for reverse-DNS identifiers: bundle identifiers, and the stricter form required of
// application-group names before they are used to build paths.

#include <string_view>

namespace novra {

// True for two or more dot-separated components, each an ASCII letter or digit followed by letters,
// digits or hyphens ("a.b", "com.ex-ample.App2"); false for "", "unknown", one component, an empty
// component, an underscore or any other character, a trailing line break included.
bool isValidBundleIdentifier(std::string_view text);

// True when `text` is 1 to 255 characters of ASCII letters, digits, "." and "-", holds at least one ".",
// and has no empty dot-separated piece (no leading, trailing or doubled dot).
bool isSafeDottedIdentifier(std::string_view text);

}  // namespace novra
