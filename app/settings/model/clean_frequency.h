#pragma once
// How often the automatic cleanup runs, as the settings window offers it and the preferences store it.

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

namespace novra {

enum class CleanFrequency { off, daily, weekly };

// In the order the settings window lists them.
inline constexpr std::array<CleanFrequency, 3> kAllCleanFrequencies{
    CleanFrequency::off, CleanFrequency::daily, CleanFrequency::weekly};

// "off", "daily", "weekly": the stored form.
std::string_view rawValue(CleanFrequency frequency);
// Exact match of a raw value; anything else gives none.
std::optional<CleanFrequency> cleanFrequencyFromRaw(std::string_view raw);

// The time between two automatic runs: 24 hours for daily, 7 days for weekly, none for off.
std::optional<std::chrono::seconds> period(CleanFrequency frequency);

}  // namespace novra
