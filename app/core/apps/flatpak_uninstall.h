#pragma once
// Flatpak's own uninstall of an application of the user's installation: the one way an application a
// package manager owns leaves the desktop through Novra. Flatpak does the work; nothing of its
// installation is touched by hand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

// The fixed arguments of the uninstall of `id` from the user's installation, without questions; empty
// when `id` is not a Flatpak application id (isFlatpakApplicationId).
std::vector<std::string> userFlatpakUninstallArguments(std::string_view id);

// Runs `flatpak` (found through PATH) with userFlatpakUninstallArguments(id), no shell, its input empty,
// and waits for it to end. None when it exited with status 0; else why not, in English (an id the grammar
// refuses runs nothing). Blocks; call it off the main thread.
std::optional<std::string> uninstallUserFlatpak(std::string_view id);

}  // namespace novra
