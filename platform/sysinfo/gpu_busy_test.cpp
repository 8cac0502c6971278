#include "platform/sysinfo/gpu_busy.h"

#include <gtest/gtest.h>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::TempDir;

TEST(GPUBusyTest, TheBusiestReportingCardCounts) {
    TempDir root;
    FixtureTree tree(root.path());
    tree.fileWithContent("sys/class/drm/card0/device/gpu_busy_percent", "12\n");
    tree.fileWithContent("sys/class/drm/card1/device/gpu_busy_percent", "67\n");
    tree.fileWithContent("sys/class/drm/card2/device/gpu_busy_percent", "garbled\n");
    tree.folder("sys/class/drm/card0-eDP-1");  // a connector reports nothing
    EXPECT_EQ(readGPUBusyPercent(root.path()), 67.0);
}

TEST(GPUBusyTest, NothingWhenNoDriverReports) {
    TempDir root;
    EXPECT_EQ(readGPUBusyPercent(root.path()), std::nullopt);
    FixtureTree(root.path()).folder("sys/class/drm/card0/device");
    EXPECT_EQ(readGPUBusyPercent(root.path()), std::nullopt);
}

}  // namespace
}  // namespace novra
