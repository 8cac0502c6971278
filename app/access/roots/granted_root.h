#pragma once
// The folders outside the home folder that the sandboxed application reaches only through a grant of
// the user: the Applications folder, the Homebrew folder and the folder of external volumes.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

enum class GrantedRoot { applications, homebrew, externalVolumes };

inline constexpr std::array<GrantedRoot, 3> kAllGrantedRoots{GrantedRoot::applications, GrantedRoot::homebrew,
                                                             GrantedRoot::externalVolumes};

// "applications", "homebrew", "externalVolumes".
std::string_view rawValue(GrantedRoot root);
// Exact match of a raw value; anything else gives none.
std::optional<GrantedRoot> grantedRootFromRawValue(std::string_view raw);

// The folder Homebrew is installed in: the first of "/opt/homebrew", "/usr/local/Homebrew", "/usr/local"
// and "/home/linuxbrew/.linuxbrew" that holds a "Cellar" folder, else "/opt/homebrew". Reads the file
// system on every call and keeps nothing; any thread.
std::string homebrewPrefix();

}  // namespace novra
