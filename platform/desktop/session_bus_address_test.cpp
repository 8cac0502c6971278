/*
 * Checks the order in which sessionBusAddress looks for the bus, as a table of environments and
 * expected answers. Three runtime folders stand behind the cases: one with a real bound socket,
 * one with a plain file of the same name and one that is empty. Each case sets both variables, so
 * the session the tests run in cannot influence the result.
 */
#include "platform/desktop/session_bus_address.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/fixture_tree.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// A runtime folder whose "bus" is a socket, as the per-user bus leaves it.
class SocketRuntime {
public:
    // A constructor cannot use the fatal assertions, so a failure at any step just leaves bound_
    // false for the test to check.
    SocketRuntime() {
        const std::string path = dir_ / "bus";
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The strict comparison leaves room for the terminating zero, which the zeroed address
        // already holds after the copied path.
        if (fd_ >= 0 && path.size() < sizeof address.sun_path) {
            std::copy(path.begin(), path.end(), address.sun_path);
            bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
    }
    // Closing the descriptor does not remove the socket's file; that stays in dir_, which is
    // destroyed after this body has run.
    ~SocketRuntime() {
        if (fd_ >= 0) ::close(fd_);
    }
    const std::string& path() const { return dir_.path(); }
    bool bound() const { return bound_; }

private:
    test::TempDir dir_;
    int fd_ = -1;
    bool bound_ = false;
};

TEST(SessionBusAddressTest, TheEnvironmentFirstThenTheRuntimeSocket) {
    SocketRuntime withSocket;
    // Without a bound socket the fallback cases would fail for a reason that has nothing to do
    // with the lookup.
    ASSERT_TRUE(withSocket.bound());
    test::TempDir withFile;
    test::FixtureTree(withFile.path()).fileWithContent("bus", "not a socket");
    test::TempDir empty;

    struct Case {
        const char* name;
        std::optional<std::string> address;
        std::optional<std::string> runtime;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"the address set wins over the socket", "unix:path=/elsewhere", withSocket.path(),
         "unix:path=/elsewhere"},
        {"an empty address falls back to the socket", "", withSocket.path(),
         "unix:path=" + withSocket.path() + "/bus"},
        {"no address, the socket", std::nullopt, withSocket.path(),
         "unix:path=" + withSocket.path() + "/bus"},
        {"a plain file is no bus", std::nullopt, withFile.path(), std::nullopt},
        {"no bus in the runtime folder", std::nullopt, empty.path(), std::nullopt},
        {"no runtime folder", std::nullopt, std::nullopt, std::nullopt},
        {"an empty runtime folder name", std::nullopt, "", std::nullopt},
    };
    for (const Case& c : cases) {
        // An absent value stands for an unset variable, which the cases keep apart from an empty
        // one.
        test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", c.address);
        test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        const std::optional<QString> found = sessionBusAddress();
        EXPECT_EQ(found ? std::optional(found->toStdString()) : std::nullopt, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace novra
