// The entry point of every test executable: sets the environment the tests rely on, then runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Widgets are drawn off screen; the source and build folders locate shipped resources.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("NOVRA_SOURCE_DIR", NOVRA_SOURCE_DIR, 0);
    setenv("NOVRA_BUILD_DIR", NOVRA_BUILD_DIR, 0);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
