/*
 * Lists the card folders, sorts them by number and returns the first load that parses and lies
 * from 0 to 100. A missing folder, or no usable card, gives nothing.
 */
#include "platform/sysinfo/gpu_busy.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {
namespace {

// N of an entry named exactly "card<N>"; none for anything else.
std::optional<std::uint64_t> cardNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "card";
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return std::nullopt;
    std::string_view digits = name.substr(kPrefix.size());
    // A connector such as "card0-eDP-1" fails on its dash, and nine digits at most keep the number
    // far inside 64 bits.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9)
        return std::nullopt;
    return sysinfo::takeUnsigned(digits);
}

}  // namespace

std::optional<double> readGPUBusyPercent(const std::string& root) {
    const std::string folder = sysinfo::underRoot(root, "sys/class/drm");
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::pair<std::uint64_t, std::string>> cards;
    while (const dirent* entry = ::readdir(dir)) {
        // The name is copied into a string because a later readdir may overwrite the entry.
        if (auto number = cardNumber(entry->d_name)) cards.emplace_back(*number, entry->d_name);
    }
    ::closedir(dir);
    // Pairs compare by number first, so card2 comes before card10, which sorting by name would
    // reverse.
    std::sort(cards.begin(), cards.end());
    for (const auto& [number, name] : cards) {
        const auto line = sysinfo::readFirstLine(folder + "/" + name + "/device/gpu_busy_percent");
        if (!line) continue;
        const auto percent = sysinfo::parseInteger(*line);
        if (!percent || *percent < 0 || *percent > 100) continue;
        return static_cast<double>(*percent);
    }
    return std::nullopt;
}

}  // namespace novra
