#include "platform/desktop/wake_notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include "tests/support/fixture_tree.h"
#include "tests/support/private_bus.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The system bus is opened once per process, so each case of this file stands in its own test.
TEST(LoginManagerWakeNotifierTest, TheEndOfASleepOnTheSystemBusIsAWake) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    test::PrivateBus bus(tree, "system");
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    test::ScopedEnvironment address("DBUS_SYSTEM_BUS_ADDRESS", bus.address());

    LoginManagerWakeNotifier notifier;
    ASSERT_TRUE(notifier.isWatching());
    int wakes = 0;
    QObject::connect(&notifier, &WakeNotifier::didWake, [&] { ++wakes; });

    const QString name = QStringLiteral("login-manager");
    {
        QDBusConnection manager = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
        ASSERT_TRUE(manager.registerService("org.freedesktop.login1"));
        auto announce = [&](bool starting) {
            QDBusMessage signal = QDBusMessage::createSignal(
                "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
            signal << starting;
            ASSERT_TRUE(manager.send(signal));
        };
        announce(true);
        announce(false);
        ASSERT_TRUE(test::processEventsUntil([&] { return wakes > 0; }));
        // Signals of one sender arrive in order: the going-to-sleep one was handled first, and was no wake.
        EXPECT_EQ(wakes, 1);
    }
    QDBusConnection::disconnectFromBus(name);
}

TEST(LoginManagerWakeNotifierTest, WithoutASystemBusNothingIsWatched) {
    test::TempDir dir;
    test::ScopedEnvironment address("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.path() + "/no-bus");
    LoginManagerWakeNotifier notifier;
    EXPECT_FALSE(notifier.isWatching());
}

}  // namespace
}  // namespace novra
