#include "platform/desktop/wake_notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>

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

        LoginManagerWakeNotifier notifier;
        ASSERT_TRUE(notifier.isWatching());
        int wakes = 0;
        QObject::connect(&notifier, &WakeNotifier::didWake, [&] { ++wakes; });

        // The bus applies the notifier's subscription on its own time: wake it until the first one arrives.
        for (int attempt = 0; attempt < 100 && wakes == 0; ++attempt) {
            announce(false);
            QDeadlineTimer pause(100);
            while (wakes == 0 && !pause.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_GT(wakes, 0);
        QDeadlineTimer settle(200);
        while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const int before = wakes;

        announce(true);
        announce(false);
        ASSERT_TRUE(test::processEventsUntil([&] { return wakes > before; }));
        // Signals of one sender arrive in order: the going-to-sleep one was handled first, and was no wake.
        EXPECT_EQ(wakes, before + 1);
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
