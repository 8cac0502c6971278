/*
 * Converts risk levels and removal modes to raw strings and back, giving no value for text that
 * does not match exactly.
 */
#include "app/core/model/risk_level.h"

namespace novra {

std::string_view rawValue(RiskLevel risk) {
    switch (risk) {
        case RiskLevel::low:
            return "low";
        case RiskLevel::moderate:
            return "moderate";
        case RiskLevel::high:
            return "high";
    }
    return "low";
}

// Tries only the levels in kAllRiskLevels, so one missing there would never convert back.
std::optional<RiskLevel> riskLevelFromRaw(std::string_view raw) {
    for (RiskLevel risk : kAllRiskLevels)
        if (rawValue(risk) == raw) return risk;
    return std::nullopt;
}

// Every mode but trash reads "permanent"; a third mode would need a branch here and below.
std::string_view rawValue(RemovalMode mode) { return mode == RemovalMode::trash ? "trash" : "permanent"; }

std::optional<RemovalMode> removalModeFromRaw(std::string_view raw) {
    if (raw == "trash") return RemovalMode::trash;
    if (raw == "permanent") return RemovalMode::permanent;
    return std::nullopt;
}

}  // namespace novra
