#pragma once
// For tests of Qt Core code (view models, background work) whose executable starts no application object:
// makes the one QCoreApplication of the run on first use, so queued calls have an event loop to run on.

#include <QCoreApplication>

namespace novra::test {

inline void ensureCoreApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "novra_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

}  // namespace novra::test
