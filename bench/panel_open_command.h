#pragma once
// `novra-bench panel-open [ROUNDS]`: how long the tray panel takes, after the click that opens it, to be
// painted and to show its first reading, on this machine's live readings.

#include <string>
#include <vector>

namespace novra {

// Builds the tray panel off screen as the first click does (the panel with its two sampling models over this
// machine's readings and a maintenance model, shown as a popup) and times from the start of the build to
// its first paint and to its first CPU reading; then hides and shows it again ROUNDS - 1 times (ROUNDS is 5
// when absent), as later clicks do, timing each paint. Prints {"rounds": N, "firstSecondsToPaint": S,
// "firstSecondsToFirstReading": R, "slowestReopenSecondsToPaint": T}; the targets are S and T under 0.1 s
// and R under 1.5 s. Returns 0, 1 when the panel never painted or read, 2 on a usage error.
int runPanelOpenCommand(const std::vector<std::string>& arguments);

}  // namespace novra
