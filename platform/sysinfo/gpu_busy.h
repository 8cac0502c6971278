#pragma once
// How busy the graphics processor is, from the drivers that report it
// (sys/class/drm/card<N>/device/gpu_busy_percent below a root folder).

#include <optional>
#include <string>

namespace novra {

// The load of the first card, in numeric order of N, that reports a usable value: a whole number from 0
// to 100 (a value outside that range or not a number is skipped as if the card reported none; values are
// neither averaged nor maximised). Connectors ("card0-eDP-1") and render nodes are not cards. Nothing
// when no card reports one (many drivers do not).
std::optional<double> readGPUBusyPercent(const std::string& root = "/");

}  // namespace novra
