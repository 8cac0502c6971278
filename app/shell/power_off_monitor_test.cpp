/*
 * Drives the monitor with real input: messages on a private dbus-daemon, a bus address that cannot
 * be reached, and signals raised in the test process itself. D-Bus messages and the signal pipe
 * both reach the monitor through the event loop, so the tests process events until the expected
 * count is there.
 */
#include "app/shell/power_off_monitor.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDBusMessage>
#include <QProcess>

#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using test::processEventsUntil;

// A private message bus for one test, ended with it.
class PrivateBus {
public:
    PrivateBus() {
        // `--print-address=1` sends the address to standard output, where `readLine` finds it, and
        // `--nofork` keeps the daemon the very process that the destructor ends. If it does not
        // start or stays silent for ten seconds, `address_` remains empty and `started` is false.
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished();
    }
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address_, name); }
    bool started() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QString address_;
};

TEST(PowerOffMonitorTest, LogindAnnouncingAShutdownMeansPoweringOff) {
    PrivateBus bus;
    ASSERT_TRUE(bus.started()) << "dbus-daemon (scripts/packages/desktop.list) is needed";
    QDBusConnection logind = bus.connect("fake-logind");
    // Owning this name makes the connection's signals match the monitor's subscription; `impostor`
    // never claims it.
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
    QDBusConnection impostor = bus.connect("impostor");

    PowerOffMonitor monitor;
    ASSERT_TRUE(monitor.watchLogind(bus.connect("application")));
    int poweringOff = 0;
    QObject::connect(&monitor, &PowerOffMonitor::poweringOff, [&] { ++poweringOff; });

    auto prepare = [](bool starting) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown");
        signal << starting;
        return signal;
    };
    // Only logind itself counts, and only a shutdown that starts.
    ASSERT_TRUE(impostor.send(prepare(true)));
    ASSERT_TRUE(logind.send(prepare(false)));
    ASSERT_TRUE(logind.send(prepare(true)));
    ASSERT_TRUE(processEventsUntil([&] { return poweringOff > 0; }));
    // The impostor's and the called-off signals were sent first; both would have arrived by now.
    QCoreApplication::processEvents();
    // Of the three messages, the impostor's has the wrong sender and the second carries false,
    // which leaves one.
    EXPECT_EQ(poweringOff, 1);

    // Qt keeps named connections until they are disconnected, even after the `QDBusConnection`
    // objects are gone.
    QDBusConnection::disconnectFromBus("fake-logind");
    QDBusConnection::disconnectFromBus("impostor");
    QDBusConnection::disconnectFromBus("application");
}

TEST(PowerOffMonitorTest, WithoutABusThereIsNothingToWatch) {
    PowerOffMonitor monitor;
    EXPECT_FALSE(monitor.watchLogind(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none")));
    QDBusConnection::disconnectFromBus("none");
}

TEST(PowerOffMonitorTest, TerminationSignalsArriveOnTheEventLoopAndOnlyOneMonitorTakesThem) {
    int requests = 0;
    {
        PowerOffMonitor monitor;
        // Must be an assertion that ends the test: without the handler, the SIGTERM raised below
        // would kill the test process.
        ASSERT_TRUE(monitor.catchTerminationSignals());
        PowerOffMonitor second;
        EXPECT_FALSE(second.catchTerminationSignals());
        QObject::connect(&monitor, &PowerOffMonitor::terminationRequested, [&] { ++requests; });
        ::raise(SIGTERM);
        // Waiting between the two signals matters: raised together, they could be drained in one
        // go and give a single request.
        ASSERT_TRUE(processEventsUntil([&] { return requests == 1; }));
        ::raise(SIGINT);
        ASSERT_TRUE(processEventsUntil([&] { return requests == 2; }));
    }
    // The monitor is gone: a new one can take the signals again.
    PowerOffMonitor again;
    EXPECT_TRUE(again.catchTerminationSignals());
}

}  // namespace
}  // namespace novra
