/*
 * Adds up the received and sent bytes of the interfaces in the kernel's device table, leaving out
 * those whose names mark them as virtual. A line with too few numbers adds nothing.
 */
#include "platform/sysinfo/network_throughput.h"

#include "platform/sysinfo/sysinfo_files.h"

namespace novra {

namespace {

constexpr std::string_view kVirtualPrefixes[] = {
    "lo",   "gif",    "stf", "utun",  "awdl", "llw", "bridge",  // loopback, tunnels, peer links, bridges
    "veth", "docker", "br-", "virbr", "tun",  "tap", "wg",      // container, VM and VPN links
};

std::string_view trimmedName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

}  // namespace

bool NetworkThroughput::isVirtualInterface(std::string_view name) {
    // Matching is by prefix alone, so a new entry in the list excludes every interface whose name
    // starts with it. A name shorter than the prefix simply fails to match.
    for (std::string_view prefix : kVirtualPrefixes)
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

std::optional<NetworkThroughput::Counters> NetworkThroughput::readCounters(Date timestamp,
                                                                           const std::string& root) {
    const auto text = sysinfo::readTextFile(sysinfo::underRoot(root, "proc/net/dev"));
    if (!text) return std::nullopt;
    Counters counters{.timestamp = timestamp};
    bool counted = false;
    std::string_view rest = *text;
    std::string_view line;
    while (sysinfo::nextLine(rest, line)) {
        // "  eth0: rx-bytes rx-packets ... (8 receive fields) tx-bytes ..."; the title lines have no colon.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trimmedName(line.substr(0, colon));
        if (name.empty() || isVirtualInterface(name)) continue;
        std::string_view fields = line.substr(colon + 1);
        // Nine numbers reach just far enough: received bytes are at index 0 and, after the eight
        // receive fields, sent bytes at index 8.
        std::uint64_t value[9] = {};
        int count = 0;
        while (count < 9) {
            const auto number = sysinfo::takeUnsigned(fields);
            if (!number) break;
            value[count++] = *number;
        }
        if (count < 9) continue;
        counters.bytesIn += value[0];
        counters.bytesOut += value[8];
        // Set even when both values are 0, so an idle interface gives zero totals, not nothing.
        counted = true;
    }
    if (!counted) return std::nullopt;
    return counters;
}

}  // namespace novra
