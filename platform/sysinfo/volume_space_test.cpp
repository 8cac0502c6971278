/*
 * Compares the volume reading with a direct statvfs call on a temporary folder, and checks the
 * missing path.
 */
#include "platform/sysinfo/volume_space.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(VolumeSpaceTest, ReadsTheVolumeOfAPath) {
    test::TempDir dir;
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &volume), 0);
    const DiskSnapshot snapshot = readVolumeSpace(dir.path());
    EXPECT_EQ(snapshot.totalBytes, static_cast<std::int64_t>(volume.f_blocks * volume.f_frsize));
    ASSERT_TRUE(snapshot.freeBytes);
    // Free space may change between the two calls, so it is only checked against the total.
    EXPECT_LE(*snapshot.freeBytes, *snapshot.totalBytes);
}

TEST(VolumeSpaceTest, BothFieldsAbsentForAMissingPath) {
    test::TempDir dir;
    EXPECT_EQ(readVolumeSpace(dir / "missing"), DiskSnapshot{});
}

}  // namespace
}  // namespace novra
