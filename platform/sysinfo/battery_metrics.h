#pragma once
// The internal battery, read from the power-supply class (sys/class/power_supply below a root folder).

#include <optional>
#include <string>

namespace novra {

struct BatteryMetrics {
    std::optional<double> percent = std::nullopt;  // the charge as a fraction from 0 to 1, not 0 to 100
    bool isCharging = false;
    bool isOnAC = false;  // mains or USB power is connected (a charging battery implies it)
    // Minutes to full while charging, to empty while discharging; absent otherwise or when unknown.
    std::optional<int> minutesRemaining = std::nullopt;

    friend bool operator==(const BatteryMetrics&, const BatteryMetrics&) = default;

    // The first internal battery in name order: type "Battery", scope not "Device" (a mouse's or a
    // headset's battery is a device's), and not reported absent. Nothing when there is none.
    static std::optional<BatteryMetrics> read(const std::string& root = "/");
};

}  // namespace novra
