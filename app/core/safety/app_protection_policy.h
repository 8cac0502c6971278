#pragma once
// Keeps system applications, security and device-management agents, password managers, developer and network
// tools and other sensitive software out of the cleanup, more or less strictly by removal context.
// Holds no state: callers keep a value and ask it; every answer comes from the fixed lists below.

#include <array>
#include <string_view>

#include "app/core/model/removal_plan.h"

namespace novra {

class AppProtectionPolicy {
public:
    // The refusal texts of the two protections (English keys of the interface language), one wording for
    // the scanners that list a protected item and the remover that refuses it.
    static constexpr std::string_view kProtectedComponentText =
        "belongs to a protected system component or security agent";
    static constexpr std::string_view kProtectedAppDataText = "protected data for this app";

    // Compared exactly or ignoring case.
    static constexpr std::array<std::string_view, 6> protectedAppIdentifiers{
        "com.apple.finder",
        "com.apple.Safari",
        "com.apple.dock",
        "com.apple.AppStore",
        "com.apple.systempreferences",
        "com.apple.SystemSettings",
    };

    static constexpr std::array<std::string_view, 9> systemStateTokens{
        "backgroundtaskmanagement", "loginitems",    "systempreferences",
        "systemsettings",           "controlcenter", "biometrickit",
        "sharedfilelist",           ".sfl",          "tcc",
    };

    static constexpr std::array<std::string_view, 17> securityAgentIdentifiers{
        "com.crowdstrike",
        "com.sentinelone",
        "com.eset",
        "com.jamf",
        "com.jamfsoftware",
        "com.paloaltonetworks",
        "com.cisco.anyconnect",
        "com.cisco.secureclient",
        "com.microsoft.wdav",
        "com.sophos",
        "com.malwarebytes",
        "com.trendmicro",
        "com.symantec",
        "com.broadcom",
        "com.fortinet",
        "com.carbonblack",
        "com.vmware.carbonblack",
    };

    static constexpr std::array<std::string_view, 32> vendorPrefixes{
        "com.apple.",       "org.cups.",       "com.1password.", "com.agilebits.",
        "com.lastpass.",    "com.dashlane.",   "com.bitwarden.", "com.keepassx.",
        "org.keepassxc.",   "com.jetbrains.",  "com.microsoft.", "com.visualstudio.",
        "com.sublimetext.", "com.sublimehq.",  "com.docker.",    "com.getpostman.",
        "com.insomnia.",    "com.anthropic.",  "com.openai.",    "com.todesktop.",
        "com.nssurge.",     "com.v2ray.",      "com.tailscale.", "net.tunnelblick.",
        "com.wireguard.",   "com.expressvpn.", "com.nordvpn.",   "com.sogou.",
        "com.baidu.",       "com.tencent.",    "im.rime.",       "com.googlecode.rimeime.",
    };

    static constexpr std::array<std::string_view, 26> sensitiveNameWords{
        "keychain",        "security",    "bluetooth",    "wifi",
        "network",         "tcc",         "notification", "accessibility",
        "universalaccess", "hitoolbox",   "inputmethod",  "inputsource",
        "keylayout",       "keyboard",    "textinput",    "globalpreferences",
        "karabiner",       "loginwindow", "dock",         "finder",
        "safari",          "claude",      "chatgpt",      "codex",
        "ollama",          "cursor",
    };

    // True for the protected system applications, and for any identifier that names system state.
    static bool isProtectedApp(std::string_view bundleIdentifier);
    // True when `text`, in lower case, contains one of `systemStateTokens`.
    static bool hasSystemStateToken(std::string_view text);
    // True for a security or management agent: one of `securityAgentIdentifiers` or an identifier below one.
    static bool isSecurityAgent(std::string_view bundleIdentifier);
    // True when `context` must not touch the application or leftover named `name` (a bundle identifier or a
    // file name): protected applications always; vendor prefixes except in `uninstall`; sensitive words only
    // in `cleanup` and `emptyTrash`.
    static bool isProtectedIdentifier(std::string_view name, RemovalContext context);
    // True for a security agent's data in the per-user temporary folders, and for a path whose last three
    // components name system state.
    static bool isProtectedTemporaryPath(std::string_view path);
};

}  // namespace novra
