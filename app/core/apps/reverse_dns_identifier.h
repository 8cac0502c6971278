#pragma once
// The syntax test for reverse-DNS identifiers, as desktop file ids and Flatpak application ids are
// written ("org.example.Editor").

#include <string_view>

namespace novra {

// True for two or more dot-separated components, each an ASCII letter or digit followed by letters,
// digits or hyphens ("a.b", "com.ex-ample.App2"); false for "", "unknown", one component, an empty
// component, an underscore or any other character, a trailing line break included.
bool isReverseDnsIdentifier(std::string_view text);

}  // namespace novra
