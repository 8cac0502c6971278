/*
 * Feeds device tables in the kernel's layout to NetworkThroughput::readCounters and checks the
 * totals. One test mixes real and virtual interfaces; the other lists inputs that must give no
 * reading.
 */
#include "platform/sysinfo/network_throughput.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

constexpr const char* kTitles =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\n";

// The seven numbers between the two totals put the sent bytes at the ninth position; changing
// their count would make the reader pick another field.
std::string device(const std::string& name, std::uint64_t in, std::uint64_t out) {
    return name + ": " + std::to_string(in) + " 10 0 0 0 0 0 0 " + std::to_string(out) + " 20 0 0 0 0 0 0\n";
}

TEST(NetworkThroughputTest, SumsTheRealInterfacesIn64Bits) {
    TempDir root;
    std::string list = kTitles;
    list += "    lo: 999999 1 0 0 0 0 0 0 999999 1 0 0 0 0 0 0\n";
    list += device("  eth0", 6'000'000'000, 1'000);  // beyond 32 bits
    list += device("wlp2s0", 500, 2'000);
    // Each of these carries 1000000 bytes both ways, so a single one slipping through would show
    // in the sums.
    for (const char* name : {"docker0", "veth12ab", "br-5f2e", "virbr0", "tun0", "tap3", "wg0", "utun1",
                             "bridge0", "awdl0", "llw0", "gif0", "stf0"})
        list += device(name, 1'000'000, 1'000'000);
    FixtureTree(root.path()).fileWithContent("proc/net/dev", list);

    const Date stamp = std::chrono::system_clock::now();
    const auto counters = NetworkThroughput::readCounters(stamp, root.path());
    ASSERT_TRUE(counters);
    // Only eth0 and wlp2s0 count: 6000000000 + 500 received and 1000 + 2000 sent.
    EXPECT_EQ(*counters,
              (NetworkThroughput::Counters{.bytesIn = 6'000'000'500, .bytesOut = 3'000, .timestamp = stamp}));
}

TEST(NetworkThroughputTest, NothingWithoutARealInterface) {
    // In order: no file, titles alone, virtual interfaces alone, and a real interface with two
    // numbers where nine are needed.
    const std::optional<std::string> lists[] = {
        std::nullopt, std::string(kTitles),
        std::string(kTitles).append(device("lo", 5, 5)).append(device("docker0", 5, 5)),
        std::string(kTitles).append("eth0: 12 34\n"),  // too few fields
    };
    for (const auto& list : lists) {
        TempDir root;
        if (list) FixtureTree(root.path()).fileWithContent("proc/net/dev", *list);
        EXPECT_EQ(NetworkThroughput::readCounters(Date{}, root.path()), std::nullopt)
            << list.value_or("(no file)");
    }
}

}  // namespace
}  // namespace novra
