#pragma once

#include <string>
#include <vector>

namespace novra {

// `clean-move [COUNT]`: the Clean screen moving COUNT files of a scratch home to its Trash, with its
// executing card on screen, side by side with the same move through the model alone.
int runCleanMoveCommand(const std::vector<std::string>& arguments);

}  // namespace novra
