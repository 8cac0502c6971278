/*
 * Lays out graphics card folders in a temporary root and checks which card's load
 * readGPUBusyPercent returns. The table covers the range limits, unusable values and the order of
 * cards; a separate test covers a root without the driver folder.
 */
#include "platform/sysinfo/gpu_busy.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

TEST(GPUBusyTest, TheFirstCardWithAUsableValueCounts) {
    struct Case {
        const char* name;
        // card folder name → content of its device/gpu_busy_percent (nullptr: the card has no such file)
        std::vector<std::pair<const char*, const char*>> cards;
        std::optional<double> expected;
    };
    // In the rows with two usable values the expected one is not simply the larger: 0 wins over 80
    // because card0 comes first, and 20 over 70 because 2 is below 10.
    const Case cases[] = {
        {"no card", {}, std::nullopt},
        {"the first card reports nothing", {{"card0", nullptr}, {"card1", "37\n"}}, 37.0},
        {"out of range is skipped", {{"card0", "120\n"}, {"card1", "12\n"}}, 12.0},
        {"zero is a usable value", {{"card0", "0\n"}, {"card1", "80\n"}}, 0.0},
        {"exactly one hundred", {{"card0", "100\n"}}, 100.0},
        {"negative is skipped", {{"card0", "-1\n"}}, std::nullopt},
        {"garbled is skipped", {{"card0", "busy\n"}, {"card1", "5\n"}}, 5.0},
        {"numeric order, not name order", {{"card10", "70\n"}, {"card2", "20\n"}}, 20.0},
        {"connectors and render nodes are not cards",
         {{"card0-eDP-1", "50\n"}, {"renderD128", "60\n"}, {"card1", "9\n"}},
         9.0},
    };
    for (const Case& c : cases) {
        TempDir root;
        FixtureTree tree(root.path());
        // Created even when the row has no cards, so "no card" tests an empty folder, not a
        // missing one.
        tree.folder("sys/class/drm");
        for (const auto& [card, content] : c.cards) {
            if (content) {
                tree.fileWithContent(std::string("sys/class/drm/") + card + "/device/gpu_busy_percent",
                                     content);
            } else {
                // The card exists but lacks the load file, so the reader has to go on to the next
                // card.
                tree.folder(std::string("sys/class/drm/") + card + "/device");
            }
        }
        EXPECT_EQ(readGPUBusyPercent(root.path()), c.expected) << c.name;
    }
}

TEST(GPUBusyTest, NothingWithoutTheDriverFolder) {
    TempDir root;
    EXPECT_EQ(readGPUBusyPercent(root.path()), std::nullopt);
}

}  // namespace
}  // namespace novra
