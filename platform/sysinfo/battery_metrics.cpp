/*
 * Reads the battery's state from the kernel's power supply folder. One pass over the supplies,
 * sorted by name, notes whether external power is online and picks the first battery that belongs
 * to the machine; level, status and time are then read from that battery. Level and time prefer
 * energy figures and fall back to charge figures. A figure that cannot be had is left empty, and
 * without a battery there are no metrics at all.
 */
#include "platform/sysinfo/battery_metrics.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

namespace {

// The supply's attributes, read lazily by name.
class Supply {
public:
    explicit Supply(std::string folder) : folder_(std::move(folder)) {}

    std::optional<std::string> text(const char* attribute) const {
        return sysinfo::readFirstLine(folder_ + "/" + attribute);
    }
    // A number that is present and not negative (drivers write -1 or nothing for "unknown").
    std::optional<std::int64_t> amount(const char* attribute) const {
        const auto line = text(attribute);
        if (!line) return std::nullopt;
        const auto value = sysinfo::parseInteger(*line);
        if (!value || *value < 0) return std::nullopt;
        return value;
    }
    // Some drivers sign the flow (negative while discharging); only its size matters here.
    std::optional<std::int64_t> flow(const char* attribute) const {
        const auto line = text(attribute);
        if (!line) return std::nullopt;
        const auto value = sysinfo::parseInteger(*line);
        // INT64_MIN has no positive counterpart, so llabs could not represent the result. Refusing
        // 0 here is what lets minutesAt divide by the rate without a check of its own.
        if (!value || *value == 0 || *value == INT64_MIN) return std::nullopt;
        return std::llabs(*value);
    }

private:
    std::string folder_;
};

std::vector<std::string> supplyNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the choice among several batteries the same at each
    // read.
    std::sort(names.begin(), names.end());
    return names;
}

bool isExternalPower(const std::string& type) { return type == "Mains" || type.rfind("USB", 0) == 0; }

// now ÷ full, capped at 1; nothing when either is unknown or full is 0.
std::optional<double> fraction(std::optional<std::int64_t> now, std::optional<std::int64_t> full) {
    if (!now || !full || *full <= 0) return std::nullopt;
    return std::min(1.0, static_cast<double>(*now) / static_cast<double>(*full));
}

// The result runs from 0 to 1, although the field it fills is called percent: a capacity of 85
// gives 0.85. A pair counts only when both of its figures are usable, else the next source is
// tried.
std::optional<double> chargeFraction(const Supply& battery) {
    if (auto energy = fraction(battery.amount("energy_now"), battery.amount("energy_full"))) return energy;
    if (auto charge = fraction(battery.amount("charge_now"), battery.amount("charge_full"))) return charge;
    if (auto capacity = battery.amount("capacity"))
        return std::min(1.0, static_cast<double>(*capacity) / 100.0);
    return std::nullopt;
}

// Minutes for `amount` (µWh or µAh) at `rate` (µW or µA).
std::optional<int> minutesAt(std::optional<std::int64_t> amount, std::optional<std::int64_t> rate) {
    if (!amount || !rate || *amount <= 0) return std::nullopt;
    // 30,000,000 µWh at 15,000,000 µW is 2 hours, so 120 minutes.
    const double minutes = static_cast<double>(*amount) / static_cast<double>(*rate) * 60.0;
    // The upper limit also keeps the cast below within the range of int.
    if (!(minutes >= 1.0) || minutes > 1e6) return std::nullopt;
    return static_cast<int>(minutes);
}

// A full battery has nothing missing and gives none, not 0; so does one that reads above its full
// figure.
std::optional<std::int64_t> missing(std::optional<std::int64_t> now, std::optional<std::int64_t> full) {
    if (!now || !full || *full <= *now) return std::nullopt;
    return *full - *now;
}

std::optional<int> minutesLeft(const Supply& battery, bool charging) {
    const char* reported = charging ? "time_to_full_now" : "time_to_empty_now";
    // A time reported by the driver goes before a computed one: 5400 seconds give 90 minutes.
    // Below a minute the answer is none, without trying the computation.
    if (const auto seconds = battery.amount(reported)) {
        if (*seconds < 60) return std::nullopt;
        return static_cast<int>(std::min<std::int64_t>(*seconds / 60, 1'000'000));
    }
    // Energy is divided by power and charge by current, so that each pair comes out in hours.
    const auto energy = battery.amount("energy_now");
    const auto charge = battery.amount("charge_now");
    if (charging) {
        if (auto m = minutesAt(missing(energy, battery.amount("energy_full")), battery.flow("power_now")))
            return m;
        return minutesAt(missing(charge, battery.amount("charge_full")), battery.flow("current_now"));
    }
    if (auto m = minutesAt(energy, battery.flow("power_now"))) return m;
    return minutesAt(charge, battery.flow("current_now"));
}

}  // namespace

std::optional<BatteryMetrics> BatteryMetrics::read(const std::string& root) {
    const std::string folder = sysinfo::underRoot(root, "sys/class/power_supply");
    std::optional<Supply> battery;
    bool externalPower = false;
    for (const std::string& name : supplyNames(folder)) {
        const Supply supply(folder + "/" + name);
        const auto type = supply.text("type");
        if (!type) continue;
        if (isExternalPower(*type)) {
            if (supply.text("online") == "1") externalPower = true;
            continue;
        }
        // The search goes on after the first battery, because an external supply may sort behind
        // it.
        if (*type != "Battery" || battery) continue;
        // The scope "Device" marks the battery of a peripheral, such as a mouse. A supply lacking
        // either attribute passes, since an empty optional equals neither text.
        if (supply.text("scope") == "Device" || supply.text("present") == "0") continue;
        battery = supply;
    }
    if (!battery) return std::nullopt;

    const auto status = battery->text("status");
    BatteryMetrics metrics;
    metrics.percent = chargeFraction(*battery);
    metrics.isCharging = status == "Charging";
    // A charging battery implies external power even when no supply reports itself online.
    metrics.isOnAC = externalPower || metrics.isCharging;
    if (metrics.isCharging || status == "Discharging")
        metrics.minutesRemaining = minutesLeft(*battery, metrics.isCharging);
    return metrics;
}

}  // namespace novra
