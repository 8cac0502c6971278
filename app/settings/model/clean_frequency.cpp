/*
 * Converts a cleanup frequency to its stored text and back, and to the seconds between two runs.
 * Reading compares against the texts `rawValue` writes, so the two directions cannot drift apart.
 */
#include "app/settings/model/clean_frequency.h"

namespace novra {

std::string_view rawValue(CleanFrequency frequency) {
    switch (frequency) {
        case CleanFrequency::off:
            return "off";
        case CleanFrequency::daily:
            return "daily";
        case CleanFrequency::weekly:
            return "weekly";
    }
    // Reached only by a value outside the enum, which is written as "off".
    return "off";
}

std::optional<CleanFrequency> cleanFrequencyFromRaw(std::string_view raw) {
    for (CleanFrequency frequency : kAllCleanFrequencies) {
        if (rawValue(frequency) == raw) return frequency;
    }
    return std::nullopt;
}

std::optional<std::chrono::seconds> period(CleanFrequency frequency) {
    switch (frequency) {
        case CleanFrequency::off:
            return std::nullopt;
        case CleanFrequency::daily:
            return std::chrono::seconds(86'400);
        case CleanFrequency::weekly:
            return std::chrono::seconds(604'800);
    }
    return std::nullopt;
}

}  // namespace novra
