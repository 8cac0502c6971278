#pragma once
// Where the Homebrew package manager keeps its packages on this machine: the safety policy needs it to
// tell Homebrew's folders from another user's home, the Homebrew inspector to read them.

#include <string>
#include <string_view>
#include <vector>

namespace novra {

// Where Homebrew may live, in the order the prefix is looked for (the Linux one last).
inline constexpr std::string_view kHomebrewPrefixCandidates[] = {"/opt/homebrew", "/usr/local/Homebrew",
                                                                 "/usr/local", "/home/linuxbrew/.linuxbrew"};

// The first of `candidates` whose "Cellar" is a folder (not a link to one); empty when none is.
std::string locateHomebrewPrefix(const std::vector<std::string>& candidates);
// The same for kHomebrewPrefixCandidates.
std::string locateHomebrewPrefix();

}  // namespace novra
