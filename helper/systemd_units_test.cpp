/*
 * Reads the systemd unit files as plain text and compares their settings with the constants the
 * program itself uses, so a change on one side alone fails here. No unit is started. One group of
 * tests covers the socket and the daemon's start, the others its confinement and its resource
 * limits.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "helper/privileged_server.h"
#include "shared/privileged/privileged_service_info.h"

namespace novra {
namespace {

// The "Key=Value" lines of a unit file (the last one of a key wins).
std::map<std::string, std::string> unitSettings(const std::string& name) {
    // A file that cannot be opened gives an empty map, and the tests then fail on the first key
    // they look up.
    std::ifstream file(NOVRA_UNIT_FOLDER "/" + name);
    std::map<std::string, std::string> settings;
    for (std::string line; std::getline(file, line);) {
        // Splits at the first equals sign, so "A=b=c" gives key "A" and value "b=c". Section
        // headers have none and drop out, which means equal keys from different sections share one
        // entry.
        const auto equals = line.find('=');
        if (equals != std::string::npos && !line.starts_with('#')) {
            settings[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return settings;
}

TEST(SystemdUnitsTest, TheSocketUnitOpensTheSocketTheClientAndTheDaemonAgreeOn) {
    const auto socket = unitSettings(std::string(PrivilegedServiceInfo::kSocketUnit));
    // at() throws for a missing key, which GoogleTest reports as a failure of this test.
    EXPECT_EQ(socket.at("ListenStream"), PrivilegedServiceInfo::kSocketPath);
    EXPECT_EQ(socket.at("SocketGroup"), PrivilegedServiceInfo::kSocketGroup);
    EXPECT_EQ(socket.at("SocketMode"), "0660");
    EXPECT_EQ(socket.at("DirectoryMode"), "0755");
    EXPECT_EQ(socket.at("WantedBy"), "sockets.target");
    // The daemon refuses every request chunk the kernel does not name a writer for.
    EXPECT_EQ(socket.at("PassCredentials"), "yes");
}

TEST(SystemdUnitsTest, TheServiceStartsTheInstalledDaemonAsRoot) {
    const auto service = unitSettings(std::string(PrivilegedServiceInfo::kServiceUnit));
    EXPECT_EQ(service.at("ExecStart"), NOVRA_INSTALLED_HELPER);
    // Ties the build's install path to the folder and file name held in the shared constants, so
    // that the two cannot drift apart.
    EXPECT_TRUE(std::string(NOVRA_INSTALLED_HELPER)
                    .ends_with(std::string(PrivilegedServiceInfo::kHelperFolder)
                                   .append("/")
                                   .append(PrivilegedServiceInfo::kDaemonExecutableName)));
    EXPECT_EQ(service.at("User"), "root");
    EXPECT_EQ(service.at("Requires"), PrivilegedServiceInfo::kSocketUnit);
}

TEST(SystemdUnitsTest, TheServiceIsConfinedToWhatItsOperationsNeed) {
    const auto service = unitSettings(std::string(PrivilegedServiceInfo::kServiceUnit));
    // Values are compared as whole strings: an added capability fails, and so does the same list
    // in another order.
    const std::pair<const char*, const char*> settings[] = {
        {"CapabilityBoundingSet", "CAP_SYS_PTRACE CAP_NET_ADMIN CAP_DAC_READ_SEARCH CAP_CHOWN"},
        {"NoNewPrivileges", "yes"},
        {"ProtectSystem", "strict"},
        {"ProtectHome", "read-only"},
        {"PrivateTmp", "yes"},
        {"PrivateDevices", "yes"},
        {"ProtectKernelModules", "yes"},
        {"RestrictAddressFamilies", "AF_UNIX AF_NETLINK"},
        {"RestrictNamespaces", "yes"},
        {"SystemCallArchitectures", "native"},
        {"SystemCallFilter", "@system-service"},
    };
    for (const auto& [key, value] : settings) {
        SCOPED_TRACE(key);
        // Leaves the test at a missing key, with the trace naming it, instead of letting at()
        // throw below.
        ASSERT_TRUE(service.contains(key));
        EXPECT_EQ(service.at(key), value);
    }
    // The tools act on the host's network and kernel settings.
    EXPECT_FALSE(service.contains("PrivateNetwork"));
    // This setting would make kernel variables under /proc/sys read-only for the daemon and the
    // tools it starts.
    EXPECT_FALSE(service.contains("ProtectKernelTunables"));
}

TEST(SystemdUnitsTest, TheServiceLeavesRoomForEveryConnectionTheDaemonServes) {
    const auto service = unitSettings(std::string(PrivilegedServiceInfo::kServiceUnit));
    // Both limits must be written out as numbers, since stoul below throws on a word such as
    // "infinity".
    ASSERT_TRUE(service.contains("LimitNOFILE") && service.contains("TasksMax"));
    // Two descriptors and a thread a connection, and some for the tools and the daemon itself.
    EXPECT_GE(std::stoul(service.at("LimitNOFILE")), 3 * PrivilegedServer::kMaxConnections + 64);
    // One thread a connection counts as one task each, with 32 left over; raising kMaxConnections
    // may mean raising this limit too.
    EXPECT_GE(std::stoul(service.at("TasksMax")), PrivilegedServer::kMaxConnections + 32);
}

}  // namespace
}  // namespace novra
