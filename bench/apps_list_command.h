#pragma once
// `novra-bench apps-list [COUNT]`: how long the Apps screen's model takes to list COUNT of the desktop's
// applications (2,000 by default), and how long its search takes per keystroke over that list.

#include <string>
#include <vector>

namespace novra {

// Writes COUNT desktop entries, each with its program folder under ~/.local/opt, into a temporary home,
// lists them through the model, then types a search text one character at a time, reading the filtered
// list after each, and prints {"apps": N, "secondsToList": S, "slowestKeystrokeSeconds": K, "matches": M}.
// The targets are S under 1 s and K under 0.02 s for 2,000 applications. The home is removed afterwards.
// Returns 0, 1 when the listing did not complete, 2 on a usage error.
int runAppsListCommand(const std::vector<std::string>& arguments);

}  // namespace novra
