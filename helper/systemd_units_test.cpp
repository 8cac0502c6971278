#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "shared/privileged/privileged_service_info.h"

namespace novra {
namespace {

// The "Key=Value" lines of a unit file (the last one of a key wins).
std::map<std::string, std::string> unitSettings(const std::string& name) {
    std::ifstream file(NOVRA_UNIT_FOLDER "/" + name);
    std::map<std::string, std::string> settings;
    for (std::string line; std::getline(file, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && !line.starts_with('#')) {
            settings[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return settings;
}

TEST(SystemdUnitsTest, TheSocketUnitOpensTheSocketTheClientAndTheDaemonAgreeOn) {
    const auto socket = unitSettings(std::string(PrivilegedServiceInfo::kSocketUnit));
    EXPECT_EQ(socket.at("ListenStream"), PrivilegedServiceInfo::kSocketPath);
    EXPECT_EQ(socket.at("SocketGroup"), PrivilegedServiceInfo::kSocketGroup);
    EXPECT_EQ(socket.at("SocketMode"), "0660");
    EXPECT_EQ(socket.at("DirectoryMode"), "0755");
    EXPECT_EQ(socket.at("WantedBy"), "sockets.target");
}

TEST(SystemdUnitsTest, TheServiceStartsTheInstalledDaemonAsRoot) {
    const auto service = unitSettings(std::string(PrivilegedServiceInfo::kServiceUnit));
    EXPECT_EQ(service.at("ExecStart"), NOVRA_INSTALLED_HELPER);
    EXPECT_TRUE(std::string(NOVRA_INSTALLED_HELPER)
                    .ends_with(std::string(PrivilegedServiceInfo::kHelperFolder)
                                   .append("/")
                                   .append(PrivilegedServiceInfo::kDaemonExecutableName)));
    EXPECT_EQ(service.at("User"), "root");
    EXPECT_EQ(service.at("Requires"), PrivilegedServiceInfo::kSocketUnit);
}

}  // namespace
}  // namespace novra
