#pragma once

#include <string>
#include <vector>

namespace novra {

// `clean-move [COUNT [ROUNDS [DIR]]]`: moving COUNT files of a scratch home (in DIR, /tmp unless given) to
// its Trash through the removal engine alone and through the Clean screen in a window (confirmed from its
// review, its progress on screen until its result), in alternating rounds.
int runCleanMoveCommand(const std::vector<std::string>& arguments);

}  // namespace novra
