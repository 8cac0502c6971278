#pragma once
// The settings window's smallest frame: a window the desktop placed smaller than its content needs is
// grown to 680 × 520, keeping its top edge and its horizontal centre.

#include <QRect>
#include <QSize>
#include <optional>

namespace novra {

inline constexpr QSize kSettingsMinimumSize{680, 520};
// Below either of these the frame is corrected; a frame at or above both is left alone, even when it is
// a little smaller than the minimum (the desktop may round a remembered size down).
inline constexpr int kSettingsWidthThreshold = 672;
inline constexpr int kSettingsHeightThreshold = 512;

// The corrected frame of a window whose frame is `frame` (y pointing down), or none when it stays.
std::optional<QRect> settingsWindowMinimumFrame(const QRect& frame);

}  // namespace novra
