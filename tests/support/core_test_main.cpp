// The entry point of the test executables of Qt Core layers (view models, background work): the
// environment of every test, then one QCoreApplication for the whole run, so queued calls have an event
// loop to run on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("NOVRA_SOURCE_DIR", NOVRA_SOURCE_DIR, 0);
    setenv("NOVRA_BUILD_DIR", NOVRA_BUILD_DIR, 0);
    ::testing::InitGoogleMock(&argc, argv);
    // Never destroyed: a read a test left running on the shared pool may still post its result after the
    // last test, and posting to a destroyed application crashes.
    new QCoreApplication(argc, argv);
    return RUN_ALL_TESTS();
}
