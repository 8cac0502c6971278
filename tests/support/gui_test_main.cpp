// The entry point of the test executables of widget layers: the environment of every test, then one
// QApplication for the whole run (widgets draw off screen).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/ui/tasks/background_work_shutdown.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("NOVRA_SOURCE_DIR", NOVRA_SOURCE_DIR, 0);
    setenv("NOVRA_BUILD_DIR", NOVRA_BUILD_DIR, 0);
    ::testing::InitGoogleMock(&argc, argv);
    QApplication application(argc, argv);
    const int status = RUN_ALL_TESTS();
    // A read a test left running on the shared pool ends (or drops its value) before the application goes,
    // as in the application itself.
    novra::shutDownBackgroundWork();
    return status;
}
