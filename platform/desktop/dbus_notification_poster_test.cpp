/*
 * Exercises the poster against a fake server registered on a private bus, so real D-Bus messages
 * are sent and decoded. The fake lives on the test thread and answers only while that thread
 * processes events, whereas the poster blocks its caller. Posting and closing therefore run on a
 * worker while the test thread pumps events until the worker is done. The fake records what
 * arrives, and the tests compare that with what was posted.
 */
#include "platform/desktop/dbus_notification_poster.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <future>

#include "tests/support/fixture_tree.h"
#include "tests/support/private_bus.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// A notification server that keeps what it is asked to show.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as it arrived, in the order of its arguments; the icon is left out.
    struct Shown {
        QString application;
        uint replaces;
        QString title;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    std::vector<Shown> shown;
    std::vector<uint> closed;

public slots:
    // Qt picks the slot by the types of the incoming arguments, so this parameter list has to
    // match what the poster sends. A changed type would make the call fail as an unknown method.
    uint Notify(const QString& application, uint replaces, const QString& /*icon*/, const QString& title,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        shown.push_back({application, replaces, title, body, actions, hints, timeout});
        // The size is read after the push, so the first notification gets 41 and the second 42.
        // The offset keeps the numbers distinct from plain indexes, and none is 0, which the
        // poster would not keep.
        return static_cast<uint>(shown.size()) + 40;
    }
    // Qt sends an empty reply when the slot returns, and that reply ends the wait in closeAll.
    void CloseNotification(uint id) { closed.push_back(id); }
};

// Posts from a worker thread, as the automatic cleanup does, while this thread serves the bus.
bool postServed(DBusNotificationPoster& poster, const UserNotification& notification) {
    // Called directly on this thread, post would block the very event loop that has to run Notify,
    // and it would end at its deadline with false.
    auto posted = std::async(std::launch::async, [&] { return poster.post(notification); });
    // A zero wait only polls the future, so the event loop keeps running between checks.
    test::processEventsUntil(
        [&] { return posted.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return posted.get();
}

TEST(DBusNotificationPosterTest, TheServerShowsTheTitleBodyAndSound) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    test::PrivateBus bus(tree);
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    DBusNotificationPoster poster;
    const UserNotification notice{
        .title = "Automatic cleanup done", .body = "3 KB freed · 2 items", .playsDefaultSound = true};

    // Nobody serves the name yet: nothing is shown, and the call does not hang.
    EXPECT_FALSE(postServed(poster, notice));

    const QString name = QStringLiteral("notification-server");
    {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
        ASSERT_TRUE(connection.isConnected());
        FakeNotificationServer server;
        // The slots are not marked scriptable, so they are reachable only because all slots are
        // exported. The object is registered before the service name, so that whoever finds the
        // name also finds the object.
        ASSERT_TRUE(connection.registerObject(DBusNotificationPoster::kObjectPath, &server,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(DBusNotificationPoster::kServiceName));

        EXPECT_TRUE(postServed(poster, notice));
        // The second post takes the silent branch and has an empty body, which must still be
        // delivered.
        EXPECT_TRUE(postServed(poster, {.title = "Quiet", .body = "", .playsDefaultSound = false}));

        // A fatal check, because the lines below index both entries.
        ASSERT_EQ(server.shown.size(), 2u);
        const FakeNotificationServer::Shown& first = server.shown[0];
        EXPECT_EQ(first.application, "Novra");
        EXPECT_EQ(first.replaces, 0u);
        EXPECT_EQ(first.title.toStdString(), notice.title);
        EXPECT_EQ(first.body.toStdString(), notice.body);
        EXPECT_TRUE(first.actions.isEmpty());
        // The two sound hints exclude each other, so each notification is checked for the one it
        // has and for the one it must lack.
        EXPECT_EQ(first.hints.value("sound-name").toString(), DBusNotificationPoster::kDefaultSoundName);
        EXPECT_FALSE(first.hints.contains("suppress-sound"));
        EXPECT_EQ(first.timeout, -1);
        EXPECT_EQ(server.shown[1].title, "Quiet");
        EXPECT_FALSE(server.shown[1].hints.contains("sound-name"));
        EXPECT_TRUE(server.shown[1].hints.value("suppress-sound").toBool());
    }
    QDBusConnection::disconnectFromBus(name);
}

TEST(DBusNotificationPosterTest, CloseAllTakesAwayEveryNotificationPostedHere) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    test::PrivateBus bus(tree);
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    DBusNotificationPoster poster;
    const QString name = QStringLiteral("notification-server");
    {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
        ASSERT_TRUE(connection.isConnected());
        FakeNotificationServer server;
        ASSERT_TRUE(connection.registerObject(DBusNotificationPoster::kObjectPath, &server,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(DBusNotificationPoster::kServiceName));
        // closeAll waits for the server's answers, so it needs the same worker and event pumping
        // as postServed.
        const auto closeServed = [&] {
            auto closing = std::async(std::launch::async, [&] { poster.closeAll(); });
            test::processEventsUntil(
                [&] { return closing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        };

        ASSERT_TRUE(postServed(poster, {.title = "One", .body = "", .playsDefaultSound = false}));
        ASSERT_TRUE(postServed(poster, {.title = "Two", .body = "", .playsDefaultSound = false}));
        // The poster must hold the server's own numbers in posting order, not a count of its own.
        EXPECT_EQ(poster.postedIds(), (std::vector<std::uint32_t>{41, 42}));
        closeServed();
        EXPECT_EQ(server.closed, (std::vector<uint>{41, 42}));
        EXPECT_TRUE(poster.postedIds().empty());

        // Closed once, never again; a later notification is closed by the next call.
        ASSERT_TRUE(postServed(poster, {.title = "Three", .body = "", .playsDefaultSound = false}));
        closeServed();
        // The fake's list is cumulative: 41 and 42 from the first closing stay, and the second
        // adds just 43. A repeated 41 or 42 would mean the poster had not forgotten them.
        EXPECT_EQ(server.closed, (std::vector<uint>{41, 42, 43}));
    }
    QDBusConnection::disconnectFromBus(name);
}

TEST(DBusNotificationPosterTest, WithoutASessionBusNothingIsPosted) {
    test::TempDir runtime;
    // The address and the runtime directory are both overridden, so that neither leads to the bus
    // of the session running the test.
    test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    test::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    DBusNotificationPoster poster;
    // There is no server on this thread to keep responsive, so post can be called directly.
    EXPECT_FALSE(poster.post({.title = "t", .body = "b", .playsDefaultSound = true}));
}

}  // namespace
}  // namespace novra

#include "dbus_notification_poster_test.moc"
