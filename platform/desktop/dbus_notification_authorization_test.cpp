/*
 * Runs the authorization check against environments with no session bus and against a private bus
 * started for the test. The bus is reached only through DBUS_SESSION_BUS_ADDRESS, so a scoped
 * override decides which bus the object under test sees. The second test walks one object through
 * four states in order: no server, a running server, a server gone again, and a server that is
 * merely startable.
 */
#include "platform/desktop/dbus_notification_authorization.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <future>

#include "tests/support/fixture_tree.h"
#include "tests/support/private_bus.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Status = NotificationAuthorizationStatus;

TEST(DBusNotificationAuthorizationTest, WithoutASessionBusNothingIsDetermined) {
    test::TempDir runtime;
    struct Case {
        const char* name;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"no address and no bus socket", std::nullopt},
        {"an address where no bus listens", "unix:path=" + runtime.path() + "/no-bus"},
    };
    for (const Case& c : cases) {
        // Both variables are replaced together: with only the address gone, a bus socket in the
        // real runtime directory could still be found and change the outcome.
        test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", c.address);
        test::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
        DBusNotificationAuthorization notifications;
        EXPECT_EQ(notifications.status(), Status::notDetermined) << c.name;
        EXPECT_FALSE(notifications.requestAuthorization()) << c.name;
    }
}

TEST(DBusNotificationAuthorizationTest, AServerOnTheBusAuthorizes) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    test::PrivateBus bus(tree);
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    DBusNotificationAuthorization notifications;
    EXPECT_EQ(notifications.status(), Status::notDetermined);

    // The name is kept outside the block because disconnectFromBus needs it after the connection
    // object is gone.
    const QString name = QStringLiteral("notification-server");
    {
        QDBusConnection server = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerService(DBusNotificationAuthorization::kServiceName));
        EXPECT_EQ(notifications.status(), Status::authorized);
        EXPECT_TRUE(notifications.requestAuthorization());
        // The permission inspector asks from its worker threads.
        EXPECT_EQ(std::async(std::launch::async, [&] { return notifications.status(); }).get(),
                  Status::authorized);
        // The same object must notice the loss, which shows that an earlier authorized answer is
        // not remembered.
        ASSERT_TRUE(server.unregisterService(DBusNotificationAuthorization::kServiceName));
        EXPECT_EQ(notifications.status(), Status::notDetermined);

        // A server the bus can start on demand counts as present too.
        tree.fileWithContent("services/notifications.service",
                             "[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
        // The bus has to reread its service files before the new one counts. Nobody owns the name
        // at this point, so the authorized answer below can come only from the name being
        // startable.
        const QDBusMessage reload = server.call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReloadConfig"));
        ASSERT_EQ(reload.type(), QDBusMessage::ReplyMessage) << reload.errorMessage().toStdString();
        EXPECT_EQ(notifications.status(), Status::authorized);
    }
    QDBusConnection::disconnectFromBus(name);
}

}  // namespace
}  // namespace novra
