#pragma once
// How busy the graphics processors are, from the drivers that report it
// (sys/class/drm/*/device/gpu_busy_percent below a root folder).

#include <optional>
#include <string>

namespace novra {

// The busiest reporting GPU's load, 0 to 100. Nothing when no driver reports one (many do not).
std::optional<double> readGPUBusyPercent(const std::string& root = "/");

}  // namespace novra
