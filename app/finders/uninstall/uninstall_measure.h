#pragma once
// How large the items of an uninstall are: a folder is measured for a limited time, so that one huge data
// folder cannot hold the preview back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace novra {

class UninstallMeasure {
public:
    UninstallMeasure() = delete;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // How long one folder is measured before its partial sum is kept.
    static constexpr std::chrono::milliseconds kMeasureLimit{2000};

    // The allocated bytes of an item: a folder (not a link) measured for at most kMeasureLimit, anything
    // else its own allocated size; nothing when the item cannot be examined.
    static std::optional<std::int64_t> measuredSize(const std::string& path, const Clock& clock,
                                                    std::stop_token stop = {});
    // The allocated bytes of the regular files below `folder` (hidden files and package contents included,
    // links not followed, another disk or a bind mount below it not entered, each hard link counted), the
    // sum so far once `limit` has passed or `stop` is requested; 0 when the folder cannot be walked.
    static std::int64_t directorySize(const std::string& folder, std::chrono::steady_clock::duration limit,
                                      const Clock& clock, std::stop_token stop = {});
};

}  // namespace novra
