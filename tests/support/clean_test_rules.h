#pragma once
// For the Clean screen's tests: a cleanup rule over one folder, its reason its title.

#include <optional>
#include <string>
#include <vector>

#include "app/core/catalog/clean_rule.h"

namespace novra::test {

inline CleanRule cleanRule(const std::string& id, const std::string& title, const std::string& path,
                           RiskLevel risk, std::optional<std::vector<std::string>> patterns = std::nullopt) {
    return CleanRule{.id = id,
                     .title = title,
                     .group = "apps",
                     .paths = {path},
                     .minAgeDays = std::nullopt,
                     .namePatterns = std::move(patterns),
                     .rebuildable = true,
                     .requiresAdmin = false,
                     .risk = risk,
                     .reason = title};
}

}  // namespace novra::test
