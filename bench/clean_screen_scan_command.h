#pragma once

#include <string>
#include <vector>

namespace novra {

// `clean-screen-scan HOME [ROUNDS]`: the Clean screen in a window, from pressing Scan to a review listing
// every finding, against the engines alone (the catalog scan with the leftover and installer searches
// beside it) and against `du -s` of the folders the catalog names, over the same home, in alternating rounds
// (5 unless given) after one warm run of each. Also prints the main thread's CPU time over the screen's
// run and the Qt platform the window was shown on ("xcb" under Xvfb, "offscreen" without a display).
int runCleanScreenScanCommand(const std::vector<std::string>& arguments);

}  // namespace novra
