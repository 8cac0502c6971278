#pragma once
// One rule of the cleanup catalog: which folders' direct entries qualify (by name and age), how risky their
// removal is, whether their owner recreates them, and what the user is told about them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/model/risk_level.h"

namespace novra {

struct CleanRule {
    std::string id;     // dotted lower case ("user.caches"); the category of every candidate it produces
    std::string title;  // translated on load
    std::string group;  // "system", "browsers", "developer", "apps"
    // Folders whose direct entries are examined: "~" or "~/..." is the home folder, a leading
    // "$XDG_CACHE_HOME", "$XDG_CONFIG_HOME", "$XDG_DATA_HOME" or "$XDG_STATE_HOME" that base folder, a
    // leading "$XDG_DOWNLOAD_DIR" (or another user folder's key) that user folder as the desktop names it,
    // the rest absolute; a "*" component stands for each folder there (the scanner expands them).
    std::vector<std::string> paths;
    std::optional<std::int64_t> minAgeDays;                // none: no age filter
    std::optional<std::vector<std::string>> namePatterns;  // none or empty: every entry
    bool rebuildable = false;
    bool requiresAdmin = false;
    RiskLevel risk = RiskLevel::low;
    std::string reason;  // translated on load

    friend bool operator==(const CleanRule&, const CleanRule&) = default;
};

}  // namespace novra

template <>
struct std::hash<novra::CleanRule> {
    std::size_t operator()(const novra::CleanRule& rule) const noexcept;
};
