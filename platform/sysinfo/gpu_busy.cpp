#include "platform/sysinfo/gpu_busy.h"

#include <dirent.h>

#include <algorithm>

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

std::optional<double> readGPUBusyPercent(const std::string& root) {
    const std::string folder = sysinfo::underRoot(root, "sys/class/drm");
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<double> busiest;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const auto line = sysinfo::readFirstLine(folder + "/" + entry->d_name + "/device/gpu_busy_percent");
        if (!line) continue;
        const auto percent = sysinfo::parseInteger(*line);
        if (!percent || *percent < 0) continue;
        const double value = static_cast<double>(std::min<std::int64_t>(*percent, 100));
        busiest = std::max(busiest.value_or(0.0), value);
    }
    ::closedir(dir);
    return busiest;
}

}  // namespace novra
