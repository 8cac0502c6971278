#pragma once
// The live readings the desktop widgets show: free and total space of the root volume, what a cleanup
// could recover, CPU, memory and battery, with the recent CPU and memory samples.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/date.h"

namespace novra {

// The moment that stands for "never": far before any date a widget document can hold (they hold dates
// within ±8e9 s of 2001), yet well inside what a Date can represent.
inline const Date kWidgetDistantPast = Date(std::chrono::seconds(-9'000'000'000));

struct WidgetSnapshot {
    std::optional<std::int64_t> freeBytes;
    std::optional<std::int64_t> totalBytes;
    std::int64_t recoverableBytes = 0;  // 0 when the writer has no estimate
    std::optional<double> cpuPercent;   // 0 to 100
    std::optional<double> ramPercent;
    std::optional<double> batteryPercent;   // absent without a battery or when its charge is unknown
    std::optional<bool> batteryIsCharging;  // present exactly when there is a battery
    std::vector<double> cpuSamples;         // oldest first; writers send at most the 20 newest
    std::vector<double> ramSamples;
    Date updatedAt;

    friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;

    // What the widgets show when no snapshot can be read: every reading absent, nothing to recover, no
    // samples, updated in the distant past.
    static WidgetSnapshot empty() {
        WidgetSnapshot snapshot;
        snapshot.updatedAt = kWidgetDistantPast;
        return snapshot;
    }

    // The JSON text; none when a number is not finite or a byte count is negative.
    std::optional<std::string> encode() const;
    // Strict: every required key present, every present value of its kind. None otherwise.
    static std::optional<WidgetSnapshot> decode(std::string_view json);
};

}  // namespace novra
