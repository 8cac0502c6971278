#pragma once
// The one syntax test for bundle identifiers, shared by the remover's uninstall checks and the leftover
// finders: an identifier names folders that may be removed, so only plain dotted names pass.

#include <string_view>

namespace novra {

// True when `identifier` has two or more "."-separated components, each made of ASCII letters, digits and
// hyphens and starting with a letter or digit ("a.b" suffices). False for "", "unknown", a single
// component, an empty component, an underscore, and any other character, line breaks included.
bool isValidBundleIdentifier(std::string_view identifier);

}  // namespace novra
