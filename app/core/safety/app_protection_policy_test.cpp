/*
 * Checks the protection lists through tables of identifiers, contexts and temporary paths. Each
 * row holds one input and the answers expected for it, so a new rule can be covered by adding a
 * row. The policy has no state, and the order of the rows does not matter.
 */
#include "app/core/safety/app_protection_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace novra {
namespace {

TEST(AppProtectionPolicyTest, ProtectedAppsAndSecurityAgents) {
    struct Case {
        std::string identifier;
        bool protectedApp;
        bool securityAgent;
    };
    // The two answers are independent: `com.crowdstrike.falcon.Agent` is a security agent but not
    // a protected app. `com.apple.Safari.agent` is neither, since app identifiers must match
    // whole, whereas `TCCHelper` is caught by the substring `tcc`.
    const std::vector<Case> cases = {
        {"com.apple.safari", true, false},
        {"COM.APPLE.FINDER", true, false},
        {"com.apple.backgroundtaskmanagementagent", true, false},
        {"com.example.TCCHelper", true, false},
        {"com.apple.Safari.agent", false, false},
        {"", false, false},
        {"com.crowdstrike.falcon.Agent", false, true},
        {"com.jamf", false, true},
        {"COM.JAMF.management", false, true},
        {"com.jamfx", false, false},
        {"com.microsoft.wdav.tray", false, true},
        {"com.microsoft.teams", false, false},
    };
    const AppProtectionPolicy policy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(policy.isProtectedApp(c.identifier), c.protectedApp);
        EXPECT_EQ(policy.isSecurityAgent(c.identifier), c.securityAgent);
    }
}

TEST(AppProtectionPolicyTest, ContextDecidesHowStrictlyAnIdentifierIsJudged) {
    struct Case {
        std::string name;
        bool cleanup;
        bool userSelection;
        bool uninstall;
        bool emptyTrash;
    };
    // `com.microsoft.teams` matches a vendor prefix, which `uninstall` alone ignores.
    // `MyKeychainTool` has just a sensitive word, which counts in `cleanup` and `emptyTrash`.
    // `com.apple.dock` is a protected app and stays refused in all four contexts.
    const std::vector<Case> cases = {
        {"com.microsoft.teams", true, true, false, true},
        {"MyKeychainTool", true, false, false, true},
        {"com.apple.dock", true, true, true, true},
        {"com.apple.loginitems.plist", true, true, true, true},
        {"Com.JetBrains.IntelliJ", true, true, false, true},
        {"com.example.editor", false, false, false, false},
        {"", false, false, false, false},
    };
    const AppProtectionPolicy policy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(policy.isProtectedIdentifier(c.name, RemovalContext::cleanup), c.cleanup);
        EXPECT_EQ(policy.isProtectedIdentifier(c.name, RemovalContext::userSelection), c.userSelection);
        EXPECT_EQ(policy.isProtectedIdentifier(c.name, RemovalContext::uninstall), c.uninstall);
        EXPECT_EQ(policy.isProtectedIdentifier(c.name, RemovalContext::emptyTrash), c.emptyTrash);
    }
}

TEST(AppProtectionPolicyTest, ProtectedTemporaryPaths) {
    // In the `sharedfilelist` row the last three components are `x/y/z`, so the token above them
    // is not seen. The agent under `/tmp` passes because agent names count only below the
    // `var/folders` prefixes.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/var/folders/xy/T/com.crowdstrike.falcon/cache", true},
        {"/private/var/folders/xy/C/COM.SOPHOS.scan", true},
        {"/tmp/com.crowdstrike.falcon/cache", false},
        {"/Users/u/Library/Preferences/com.apple.loginitems.plist", true},
        {"/Users/u/Library/Application Support/com.apple.sharedfilelist/x/y/z", false},
        {"/Users/u/Library/Caches/com.example.app", false},
        {"tcc", true},
        {"", false},
    };
    const AppProtectionPolicy policy;
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(policy.isProtectedTemporaryPath(path), expected);
    }
}

}  // namespace
}  // namespace novra
