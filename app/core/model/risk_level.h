#pragma once
// How much the user could lose with an item, and how an item is removed; both stored by raw string.

#include <array>
#include <optional>
#include <string_view>

namespace novra {

enum class RiskLevel { low, moderate, high };

inline constexpr std::array<RiskLevel, 3> kAllRiskLevels{RiskLevel::low, RiskLevel::moderate,
                                                         RiskLevel::high};

std::string_view rawValue(RiskLevel risk);
// Exact, case-sensitive: "Low" and "medium" give no value.
std::optional<RiskLevel> riskLevelFromRaw(std::string_view raw);

enum class RemovalMode { trash, permanent };

std::string_view rawValue(RemovalMode mode);
std::optional<RemovalMode> removalModeFromRaw(std::string_view raw);

}  // namespace novra
