#pragma once
// Whether a folder the user picked is the folder that was asked for.

#include <string>

namespace novra {

// True when both paths name the same file (device and inode, links followed); otherwise, or when either
// cannot be examined, true when their standardized, link-resolved paths are equal. Any thread.
bool isSameFolder(const std::string& picked, const std::string& expected);

}  // namespace novra
