/*
 * Checks the raise on the test process's own limits, after lowering the soft one to make room.
 */
#include "platform/process/descriptor_limit.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(DescriptorLimitTest, RaisesTheSoftLimitToTheHardOne) {
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max < 128) GTEST_SKIP() << "the hard limit leaves no room to lower the soft one";
    // Only the soft limit drops: an unprivileged process could not raise a lowered hard limit
    // again to restore it.
    const rlimit lowered{64, original.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    const rlim_t answered = raiseOpenFileLimit();

    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    ::setrlimit(RLIMIT_NOFILE, &original);
    EXPECT_EQ(now.rlim_cur, original.rlim_max);
    EXPECT_EQ(now.rlim_max, original.rlim_max);
    EXPECT_EQ(answered, original.rlim_max);
}

}  // namespace
}  // namespace novra
