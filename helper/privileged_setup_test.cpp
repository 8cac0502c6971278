/*
 * Checks the two setup functions without running a command; the user lookup does read the
 * machine's real accounts.
 */
#include "helper/privileged_setup.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(PrivilegedSetupTest, TheInvokingUserComesOnlyFromAWellFormedKnownUid) {
    EXPECT_EQ(invokingUserName("0"), "root");
    // Each value fails at a different point: absent, empty, non-digits, the reserved top id,
    // overflow, and last a well-formed id expected to have no account.
    for (const char* value : {static_cast<const char*>(nullptr), "", "-1", "0 ", "1e3", "root", "4294967295",
                              "99999999999999999999", "3999999"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        EXPECT_EQ(invokingUserName(value), std::nullopt);
    }
}

TEST(PrivilegedSetupTest, CreatesTheGroupOnlyWhenMissingAndPassesTheUserAsOneArgument) {
    // The name looks like an option with a value, so splitting it or dropping "--" would show.
    const std::vector<std::vector<std::string>> withGroup = {
        {"/usr/sbin/usermod", "--append", "--groups", "novra-privileged", "--", "-o dd"},
        {"/usr/bin/systemctl", "enable", "--now", "novra-privileged.socket"}};
    EXPECT_EQ(setupCommands("-o dd", true), withGroup);
    const auto withoutGroup = setupCommands("-o dd", false);
    ASSERT_EQ(withoutGroup.size(), 3u);
    EXPECT_EQ(withoutGroup[0],
              (std::vector<std::string>{"/usr/sbin/groupadd", "--system", "novra-privileged"}));
}

}  // namespace
}  // namespace novra
