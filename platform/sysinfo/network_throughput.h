#pragma once
// The byte totals of the machine's real network interfaces (proc/net/dev below a root folder). No rate
// is computed here: a caller that wants a throughput takes two readings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date.h"

namespace novra {

struct NetworkThroughput {
    struct Counters {
        std::uint64_t bytesIn = 0;
        std::uint64_t bytesOut = 0;
        Date timestamp{};  // the date the caller passed in

        friend bool operator==(const Counters&, const Counters&) = default;
    };

    // Sums received and sent bytes over every interface that is not loopback, a tunnel, a bridge or a
    // virtual link (see `isVirtualInterface`), stamped with `timestamp`. Nothing when the list cannot be
    // read or no interface qualifies. The sums wrap like the kernel's own 64-bit counters.
    static std::optional<Counters> readCounters(Date timestamp, const std::string& root = "/");

    // Loopback, tunnels, bridges and container or VPN links, which would count a transfer twice or
    // count traffic that never leaves the machine.
    static bool isVirtualInterface(std::string_view name);
};

}  // namespace novra
