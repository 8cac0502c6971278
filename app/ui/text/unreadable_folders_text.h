#pragma once
// The warning a review screen shows over its results when the scan could not read some folders, so that
// what it lists is never taken for all there is.

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace novra {

// "Some folders could not be read: ~/a and /b" in the interface language, the home folder written "~";
// nothing when every folder was read.
std::optional<QString> unreadableFoldersNotice(const std::vector<std::string>& folders);

}  // namespace novra
