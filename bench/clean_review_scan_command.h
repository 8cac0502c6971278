#pragma once

#include <string>
#include <vector>

namespace novra {

// `clean-review-scan [COUNT | HOME]`: the Clean screen from Scan to a review with every row listed, side
// by side with its model alone over the same scan.
int runCleanReviewScanCommand(const std::vector<std::string>& arguments);

}  // namespace novra
