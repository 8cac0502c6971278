// The entry point of the test executables of widget layers: the environment of every test, then one
// QApplication for the whole run (widgets draw off screen).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("NOVRA_SOURCE_DIR", NOVRA_SOURCE_DIR, 0);
    setenv("NOVRA_BUILD_DIR", NOVRA_BUILD_DIR, 0);
    ::testing::InitGoogleMock(&argc, argv);
    // Never destroyed: a read a test left running on the shared pool may still post its result after the
    // last test, and posting to a destroyed application crashes.
    new QApplication(argc, argv);
    return RUN_ALL_TESTS();
}
