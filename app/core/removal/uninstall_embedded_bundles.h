#pragma once
// The bundles an application carries inside its own bundle (XPC services, extensions, system and driver
// extensions, login items) under identifiers that extend the application's. Their identifiers name
// leftovers of the application as much as its own identifier does.

#include <compare>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

namespace novra {

struct EmbeddedBundle {
    std::string bundleID;
    std::string
        kind;  // the bundle's extension in lower case: "xpc", "appex", "systemextension", "dext", "app"

    friend auto operator<=>(const EmbeddedBundle&, const EmbeddedBundle&) = default;
};

// The bundle folders searched inside "Contents", in order.
inline constexpr std::string_view kEmbeddedBundleRoots[] = {
    "XPCServices", "PlugIns", "Extensions", "Library/LoginItems", "Library/SystemExtensions", "Frameworks"};
// Folders whose contents the search never enters.
inline constexpr std::string_view kEmbeddedBundleSkippedFolders[] = {
    "Resources", "_CodeSignature", "MacOS", "Headers", "Modules", "Documentation"};
// Entries this many levels below a root, or deeper, are neither examined nor entered.
inline constexpr int kEmbeddedBundleMaxLevel = 9;

// The bundles below the roots of `applicationPath`'s "Contents" (hidden entries skipped, links never
// followed) whose "Contents/Info.plist" names a valid identifier that begins with `bundleID` and a dot.
// Applications count only as login items ("Contents/Library/LoginItems/"). Returns what it found so far
// when `stop` is requested; unreadable folders and lists add nothing.
std::set<EmbeddedBundle> embeddedBundles(const std::string& applicationPath, std::string_view bundleID,
                                         std::stop_token stop = {});

// The identifiers of embeddedBundles.
std::set<std::string> embeddedBundleIDs(const std::string& applicationPath, std::string_view bundleID,
                                        std::stop_token stop = {});

// Every identifier an application bundle answers to: its own ("Contents/Info.plist") and those of the
// bundles it carries directly in "Contents/PlugIns" and "Contents/XPCServices" and one or two levels below
// "Contents/Library" (folders with a "Contents/Info.plist" of their own), whatever those identifiers are.
// Valid identifiers only; links are never followed; what cannot be read adds nothing.
std::set<std::string> identifiersWithinBundle(const std::string& applicationPath);

// True when the leftover named `name` belongs to another application rather than to the one whose
// identifiers are `own`: the longest identifier of `others` that `name` equals or extends with a dot is
// at least as long as the longest of `own` that it does ("com.victim.App.helper" is com.victim.App's, not
// com.victim's; an identifier both hold is shared). False when no identifier of `others` claims it.
bool belongsToAnotherApplication(std::string_view name, const std::set<std::string>& own,
                                 const std::set<std::string>& others);

}  // namespace novra
