#pragma once
// Where a screen that scans, lets the user review and then removes stands: nothing started, a scan
// running, its findings under review, a removal run going, the run finished (or a scan that found
// nothing).

namespace novra {

enum class ReviewFlowPhase { idle, scanning, review, executing, done };

}  // namespace novra
