/*
 * Builds a small unit tree in a temporary root for each case and compares the status read from it.
 * The group answer is injected, so the outcome does not depend on the groups of the account that
 * runs the test.
 */
#include "app/access/privileged/helper_service_status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

TEST(SystemdHelperStatusTest, ReadsTheUnitFilesAndTheUsersGroup) {
    struct Case {
        const char* name;
        const char* unitFolder;  // where the socket unit lies; none when missing
        bool masked;
        bool enabled;
        bool inGroup;
        HelperServiceStatus expected;
    };
    const Case cases[] = {
        {"no unit", nullptr, false, false, true, HelperServiceStatus::notFound},
        {"installed, not enabled", "usr/local/lib/systemd/system", false, false, true,
         HelperServiceStatus::notRegistered},
        {"enabled, user in the group", "usr/lib/systemd/system", false, true, true,
         HelperServiceStatus::enabled},
        {"enabled, user not yet in the group", "usr/local/lib/systemd/system", false, true, false,
         HelperServiceStatus::requiresApproval},
        {"masked", "usr/lib/systemd/system", true, true, true, HelperServiceStatus::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        if (c.unitFolder) {
            fs::create_directories(root / c.unitFolder);
            std::ofstream(root / c.unitFolder + "/novra-privileged.socket") << "[Socket]\n";
        }
        // The mask goes in etc while the real unit stays in usr/lib, so the case passes only if
        // etc is consulted first. It is also enabled and in the group, which shows that masking
        // outweighs both.
        if (c.masked) {
            fs::create_directories(root / "etc/systemd/system");
            fs::create_symlink("/dev/null", root / "etc/systemd/system/novra-privileged.socket");
        }
        // The link's target is an absolute path without the temporary root, as on an installed
        // system; the status needs only the link itself, not its target.
        if (c.enabled && c.unitFolder) {
            fs::create_directories(root / "etc/systemd/system/sockets.target.wants");
            fs::create_symlink("/" + std::string(c.unitFolder) + "/novra-privileged.socket",
                               root / "etc/systemd/system/sockets.target.wants/novra-privileged.socket");
        }
        const bool inGroup = c.inGroup;
        EXPECT_EQ(SystemdHelperStatus(root.path(), [inGroup] { return inGroup; }).status(), c.expected);
    }
}

}  // namespace
}  // namespace novra
