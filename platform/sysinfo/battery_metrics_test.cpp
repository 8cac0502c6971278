/*
 * Builds small power supply trees in a temporary folder and compares what BatteryMetrics::read
 * makes of them with values worked out by hand. Each attribute map becomes a folder of one-line
 * files, and the reader gets the temporary folder as its root, so the machine's own battery plays
 * no part. Two tests check which supply is picked; two run tables over the charge fraction, the
 * power state and the minutes, with a fresh folder for every row.
 */
#include "platform/sysinfo/battery_metrics.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

using Attributes = std::map<std::string, std::string>;

// One power supply folder with one attribute file per entry, as the kernel lays them out.
void addSupply(const FixtureTree& tree, const std::string& name, const Attributes& attributes) {
    // The files come only from the map's entries, so an attribute left out of the map means a
    // missing file, which is a different input from an empty value such as energy_full "".
    for (const auto& [attribute, value] : attributes)
        tree.fileWithContent("sys/class/power_supply/" + name + "/" + attribute, value + "\n");
}

TEST(BatteryMetricsTest, LaptopChargingOnMains) {
    TempDir root;
    FixtureTree tree(root.path());
    // A wireless mouse sorts first; its battery belongs to the device, not to the computer.
    addSupply(tree, "ACME-mouse",
              {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}, {"status", "Discharging"}});
    addSupply(tree, "AC", {{"type", "Mains"}, {"online", "1"}});
    // The expected 0.5 is 30000000 / 60000000, measured against energy_full. Had
    // energy_full_design been used, the fraction would be about 0.43 and the time 160 minutes, so
    // the row tells the two apart.
    addSupply(tree, "BAT0",
              {{"type", "Battery"},
               {"present", "1"},
               {"status", "Charging"},
               {"energy_now", "30000000"},
               {"energy_full", "60000000"},
               {"energy_full_design", "70000000"},
               {"power_now", "15000000"},
               {"capacity", "50"}});
    const auto battery = BatteryMetrics::read(root.path());
    // The assertion leaves the test when there is no battery, which keeps the dereference below
    // valid.
    ASSERT_TRUE(battery);
    // 30 Wh missing at 15 W: two hours to full.
    EXPECT_EQ(*battery,
              (BatteryMetrics{.percent = 0.5, .isCharging = true, .isOnAC = true, .minutesRemaining = 120}));
}

TEST(BatteryMetricsTest, DesktopWithoutInternalBatteryHasNone) {
    // This root has no power supply folder at all, whereas the desktop below has one in which no
    // entry qualifies.
    TempDir bare;
    EXPECT_EQ(BatteryMetrics::read(bare.path()), std::nullopt);

    TempDir desktop;
    FixtureTree tree(desktop.path());
    // Each of the three entries fails a different condition: this one by its scope, the next by
    // its type, the last by its present flag.
    addSupply(tree, "hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}});
    addSupply(tree, "ucsi-source-psy", {{"type", "USB"}, {"online", "1"}});
    addSupply(tree, "BAT1", {{"type", "Battery"}, {"present", "0"}});  // an empty battery bay
    EXPECT_EQ(BatteryMetrics::read(desktop.path()), std::nullopt);
}

TEST(BatteryMetricsTest, ChargeFractionComesFromEnergyElseChargeElseCapacity) {
    struct Case {
        const char* name;
        Attributes attributes;
        std::optional<double> percent;
    };
    // The first two rows carry a capacity of 10 that disagrees with the ratio, so 0.75 (45 / 60)
    // and 0.25 (1 / 4) show that the ratio wins. 61 / 60 is expected to be cut to 1.0, and a full
    // value of 0 must lead to the capacity or to nothing, not to a division by zero.
    const Case cases[] = {
        {"energy", {{"energy_now", "45000000"}, {"energy_full", "60000000"}, {"capacity", "10"}}, 0.75},
        {"charge", {{"charge_now", "1000000"}, {"charge_full", "4000000"}, {"capacity", "10"}}, 0.25},
        {"capacity", {{"capacity", "42"}}, 0.42},
        {"above full", {{"energy_now", "61000000"}, {"energy_full", "60000000"}}, 1.0},
        {"capacity above 100", {{"capacity", "104"}}, 1.0},
        {"full charge reads 0", {{"energy_now", "0"}, {"energy_full", "0"}}, std::nullopt},
        {"full charge reads 0, capacity known",
         {{"charge_now", "0"}, {"charge_full", "0"}, {"capacity", "64"}},
         0.64},
        {"unknown values", {{"energy_now", "-1"}, {"energy_full", ""}, {"capacity", "n/a"}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        TempDir root;
        Attributes attributes = c.attributes;
        // The type is added here for all rows, so even the row named "nothing" yields a battery,
        // one with an absent percent.
        attributes["type"] = "Battery";
        addSupply(FixtureTree(root.path()), "BAT0", attributes);
        const auto battery = BatteryMetrics::read(root.path());
        ASSERT_TRUE(battery) << c.name;
        // The doubles are compared exactly, so a fraction reached by another route, with a
        // different rounding, could fail here.
        EXPECT_EQ(battery->percent, c.percent) << c.name;
    }
}

TEST(BatteryMetricsTest, PowerStateAndMinutesLeft) {
    struct Case {
        const char* name;
        Attributes battery;
        // An empty value means that no adapter folder is written, while "0" writes an adapter that
        // is offline.
        std::optional<std::string> mainsOnline;
        bool isCharging, isOnAC;
        std::optional<int> minutes;
    };
    // Reported times are in seconds: 5400 gives 90 minutes and 1800 gives 30. From charge, 2000000
    // at 4000000 per hour lasts half an hour, 30 minutes. The full battery has a time_to_empty_now
    // of 600 and must still give no minutes, as it is neither charging nor discharging.
    const Case cases[] = {
        {"discharging, reported",
         {{"status", "Discharging"}, {"time_to_empty_now", "5400"}},
         "0",
         false,
         false,
         90},
        // 20 Wh at 10 W (the driver signs the flow): two hours left.
        {"discharging, from energy",
         {{"status", "Discharging"}, {"energy_now", "20000000"}, {"power_now", "-10000000"}},
         std::nullopt,
         false,
         false,
         120},
        {"discharging, from charge",
         {{"status", "Discharging"}, {"charge_now", "2000000"}, {"current_now", "4000000"}},
         std::nullopt,
         false,
         false,
         30},
        {"discharging, no flow",
         {{"status", "Discharging"}, {"energy_now", "20000000"}, {"power_now", "0"}},
         "0",
         false,
         false,
         std::nullopt},
        {"charging, reported", {{"status", "Charging"}, {"time_to_full_now", "1800"}}, "1", true, true, 30},
        // Charging means power comes from somewhere, even when no adapter is listed.
        {"charging without an adapter entry",
         {{"status", "Charging"}},
         std::nullopt,
         true,
         true,
         std::nullopt},
        {"full on mains", {{"status", "Full"}, {"time_to_empty_now", "600"}}, "1", false, true, std::nullopt},
        {"not charging on mains", {{"status", "Not charging"}}, "1", false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new folder per row keeps a file such as time_to_empty_now from staying behind in BAT0
        // and changing the next row.
        TempDir root;
        FixtureTree tree(root.path());
        Attributes battery = c.battery;
        battery["type"] = "Battery";
        addSupply(tree, "BAT0", battery);
        if (c.mainsOnline) addSupply(tree, "ADP1", {{"type", "Mains"}, {"online", *c.mainsOnline}});
        const auto metrics = BatteryMetrics::read(root.path());
        ASSERT_TRUE(metrics) << c.name;
        EXPECT_EQ(metrics->isCharging, c.isCharging) << c.name;
        EXPECT_EQ(metrics->isOnAC, c.isOnAC) << c.name;
        EXPECT_EQ(metrics->minutesRemaining, c.minutes) << c.name;
    }
}

}  // namespace
}  // namespace novra
