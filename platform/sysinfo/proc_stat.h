#pragma once
// The kernel's statistics file (proc/stat below a root folder): the cumulative CPU ticks of every
// processor and the boot time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/date.h"

namespace novra {

// The cumulative ticks one processor spent in four states since boot. Linux counts more states; they
// are folded in as the table in system_readings.h says.
struct CoreTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;

    friend bool operator==(const CoreTicks&, const CoreTicks&) = default;
};

// One entry per online processor, in the kernel's order ("cpu0", "cpu1", …; the summary line "cpu" is
// not one). Nothing when the file cannot be read, lists no processor, or a processor line holds fewer
// than the four basic counters.
std::optional<std::vector<CoreTicks>> readCPUTicks(const std::string& root = "/");

// The moment of the last boot ("btime", whole seconds since 1970); nothing when the file cannot be read
// or the value is missing or not greater than 0.
std::optional<Date> systemBootDate(const std::string& root = "/");

}  // namespace novra
