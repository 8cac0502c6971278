/*
 * Corrects a window frame that is too narrow or too low, and leaves others alone.
 */
#include "app/settings/model/settings_window_frame.h"

#include <algorithm>

namespace novra {

std::optional<QRect> settingsWindowMinimumFrame(const QRect& frame) {
    if (frame.height() >= kSettingsHeightThreshold && frame.width() >= kSettingsWidthThreshold)
        return std::nullopt;
    // A 600-wide frame at x 100 grows by 80 and moves to x 60.
    const int growWidth = std::max(kSettingsMinimumSize.width() - frame.width(), 0);
    const int width = std::max(kSettingsMinimumSize.width(), frame.width());
    const int height = std::max(kSettingsMinimumSize.height(), frame.height());
    return QRect(frame.x() - growWidth / 2, frame.y(), width, height);
}

}  // namespace novra
