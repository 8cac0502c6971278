#pragma once
// For tests of D-Bus code (Qt executables only): a bus daemon of the test's own, listening in a fixture
// folder, that lets every peer own any name and talk to any other. Killed when the object goes.

#include <QProcess>
#include <QString>
#include <string>

#include "tests/support/fixture_tree.h"

namespace novra::test {

class PrivateBus {
public:
    // `type` is "session" or "system"; only the bus's own notion of itself changes.
    explicit PrivateBus(const FixtureTree& tree, const std::string& type = "session")
        : services_(tree.folder("services")) {
        const std::string config = tree.fileWithContent(
            "bus.conf", "<busconfig><type>" + type + "</type><listen>unix:tmpdir=" + tree.root() +
                            "</listen><servicedir>" + services_ +
                            "</servicedir><auth>EXTERNAL</auth><policy context=\"default\">"
                            "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                            "</policy></busconfig>");
        daemon_.start("/usr/bin/dbus-daemon",
                      {"--config-file=" + QString::fromStdString(config), "--nofork", "--print-address=1"});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000)) {
            address_ = daemon_.readLine().trimmed().toStdString();
        }
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }
    const std::string& services() const { return services_; }

private:
    std::string services_;
    QProcess daemon_;
    std::string address_;
};

}  // namespace novra::test
