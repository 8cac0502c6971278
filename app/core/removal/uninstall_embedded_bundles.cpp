/*
 * Reads the bundle identifiers declared inside a macOS application and uses identifiers to tell
 * whose a name is. `embeddedBundles` walks chosen folders in depth and keeps only bundles of
 * accepted kinds whose identifier extends the application's. `identifiersWithinBundle` looks at a
 * few fixed places instead and takes any valid identifier. `belongsToAnotherApplication` compares
 * a name with two such sets and lets the longest match decide. Missing or unreadable lists add
 * nothing and raise no error of their own.
 */
#include "app/core/removal/uninstall_embedded_bundles.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <vector>

#include "app/core/apps/bundle_identifier.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/plist/property_list.h"

namespace novra {
namespace {

// The result is a view into `text` and lives no longer than it does; text of nothing but white
// space gives an empty view.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool isSkippedFolder(std::string_view name) {
    return std::find(std::begin(kEmbeddedBundleSkippedFolders), std::end(kEmbeddedBundleSkippedFolders),
                     name) != std::end(kEmbeddedBundleSkippedFolders);
}

// The kind of the bundle at `bundlePath`, when bundles of that kind count.
std::optional<std::string> acceptedKind(const std::string& bundlePath) {
    std::string kind = asciiLowercased(fs::pathExtension(bundlePath));
    if (kind == "xpc" || kind == "appex" || kind == "systemextension" || kind == "dext") {
        return kind;
    }
    // An application inside another counts only as a login item:
    // "Tool.app/Contents/Library/LoginItems/Helper.app" is accepted,
    // "Tool.app/Contents/Helpers/Helper.app" is not.
    if (kind == "app" && bundlePath.find("/Contents/Library/LoginItems/") != std::string::npos) {
        return kind;
    }
    return std::nullopt;
}

// The identifier an information list declares, when it extends `bundleID`.
std::optional<std::string> extendingIdentifier(const std::string& infoPath, std::string_view bundleID) {
    const std::optional<plist::Value> info = plist::readPropertyListFile(infoPath);
    const std::string* declared = info ? plist::stringForKey(*info, "CFBundleIdentifier") : nullptr;
    if (declared == nullptr) {
        return std::nullopt;
    }
    const std::string_view identifier = trimmed(*declared);
    // The dot must follow directly: for "com.example.tool", "com.example.tool.helper" passes and
    // "com.example.toolbox" does not. The length is tested first, so that the index below stays
    // within the identifier.
    if (!isValidBundleIdentifier(identifier) || identifier == bundleID ||
        identifier.size() <= bundleID.size() || !identifier.starts_with(bundleID) ||
        identifier[bundleID.size()] != '.') {
        return std::nullopt;
    }
    return std::string(identifier);
}

// The valid identifier the bundle at `bundlePath` declares in its own "Contents/Info.plist" (a real file).
std::optional<std::string> declaredIdentifier(const std::string& bundlePath) {
    const std::string infoPath =
        fs::appendingPathComponent(fs::appendingPathComponent(bundlePath, "Contents"), "Info.plist");
    std::error_code error;
    const std::optional<fs::EntryInfo> entry = fs::entryInfo(infoPath, error);
    if (!entry || !entry->isRegularFile()) {
        return std::nullopt;
    }
    const std::optional<plist::Value> info = plist::readPropertyListFile(infoPath);
    const std::string* declared = info ? plist::stringForKey(*info, "CFBundleIdentifier") : nullptr;
    // Any valid identifier is taken, whether or not it extends the application's own.
    if (declared == nullptr || !isValidBundleIdentifier(trimmed(*declared))) {
        return std::nullopt;
    }
    return std::string(trimmed(*declared));
}

// The visible folders (not links) directly in `folder`.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> found;
    // A folder that can't be listed counts as empty, so callers may ask for folders an application
    // doesn't have.
    for (const std::string& name : fs::listVisibleNames(folder).value_or(std::vector<std::string>{})) {
        std::string path = fs::appendingPathComponent(folder, name);
        std::error_code error;
        if (const std::optional<fs::EntryInfo> entry = fs::entryInfo(path, error);
            entry && entry->isDirectory()) {
            found.push_back(std::move(path));
        }
    }
    return found;
}

// The length of the longest of `identifiers` that `name` equals or extends with a dot; 0 when none.
std::size_t longestClaim(std::string_view name, const std::set<std::string>& identifiers) {
    std::size_t longest = 0;
    for (const std::string& identifier : identifiers) {
        // With "com.example" and "com.example.tool" in the set, the name "com.example.tool.cache"
        // is claimed by both, and the longer one gives 16.
        const bool claims =
            name == identifier || (name.size() > identifier.size() && name.starts_with(identifier) &&
                                   name[identifier.size()] == '.');
        if (claims && !identifier.empty()) {
            longest = std::max(longest, identifier.size());
        }
    }
    return longest;
}

}  // namespace

std::set<std::string> identifiersWithinBundle(const std::string& applicationPath) {
    std::set<std::string> identifiers;
    auto add = [&](const std::string& bundle) {
        if (std::optional<std::string> identifier = declaredIdentifier(bundle)) {
            identifiers.insert(std::move(*identifier));
        }
    };
    add(applicationPath);
    const std::string contents = fs::appendingPathComponent(applicationPath, "Contents");
    for (std::string_view root : {"PlugIns", "XPCServices"}) {
        for (const std::string& bundle : subfolders(fs::appendingPathComponent(contents, root))) {
            add(bundle);
        }
    }
    // Library has one more level than the other two roots: each folder in it is tried as a bundle
    // itself, then the folders it holds, which reaches Library/LoginItems/Helper.app.
    for (const std::string& folder : subfolders(fs::appendingPathComponent(contents, "Library"))) {
        add(folder);
        for (const std::string& bundle : subfolders(folder)) {
            add(bundle);
        }
    }
    return identifiers;
}

bool belongsToAnotherApplication(std::string_view name, const std::set<std::string>& own,
                                 const std::set<std::string>& others) {
    const std::size_t theirs = longestClaim(name, others);
    // A tie goes to the other application. For "com.example.tool.helper" with "com.example.tool"
    // as own (16), another's "com.example" (11) loses, while another's "com.example.tool.helper"
    // (23) wins. The test for 0 keeps a name nobody claims from counting as theirs.
    return theirs > 0 && theirs >= longestClaim(name, own);
}

std::set<EmbeddedBundle> embeddedBundles(const std::string& applicationPath, std::string_view bundleID,
                                         std::stop_token stop) {
    std::set<EmbeddedBundle> found;
    const std::string contents = fs::appendingPathComponent(applicationPath, "Contents");
    std::error_code error;
    if (!fs::entryInfo(contents, error)) {
        return found;
    }
    const std::string application = fs::standardizePath(applicationPath);
    for (std::string_view root : kEmbeddedBundleRoots) {
        fs::DirectoryEnumerator walk(fs::appendingPathComponent(contents, root), {.skipHidden = true});
        while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
            // A stop returns what was found so far, which looks like a complete answer; a caller
            // that needs all bundles has to check its own token.
            if (stop.stop_requested()) {
                return found;
            }
            if (entry->info.isDirectory() && isSkippedFolder(entry->name())) {
                walk.skipDescendants();
                continue;
            }
            // Entries at the maximum level are themselves passed over, so an Info.plist is read
            // only above that level.
            if (entry->level >= kEmbeddedBundleMaxLevel) {
                walk.skipDescendants();
                continue;
            }
            // Only a real file: a link named Info.plist could lend the bundle another list's identity.
            if (entry->name() != "Info.plist" || !entry->info.isRegularFile() ||
                entry->path.find("/Contents/") == std::string::npos) {
                continue;
            }
            // Drops two components: ".../Helper.xpc/Contents/Info.plist" gives ".../Helper.xpc".
            const std::string bundle =
                fs::deletingLastPathComponent(fs::deletingLastPathComponent(entry->path));
            // Both sides are standardised, so another spelling of the application's path still
            // matches and its own list is not taken for an embedded one.
            if (fs::standardizePath(bundle) == application) {
                continue;
            }
            // The kind comes from the path alone, so it is settled before the list is opened and
            // parsed.
            std::optional<std::string> kind = acceptedKind(bundle);
            if (!kind) {
                continue;
            }
            if (std::optional<std::string> identifier = extendingIdentifier(entry->path, bundleID)) {
                found.insert(EmbeddedBundle{std::move(*identifier), std::move(*kind)});
            }
        }
    }
    return found;
}

std::set<std::string> embeddedBundleIDs(const std::string& applicationPath, std::string_view bundleID,
                                        std::stop_token stop) {
    std::set<std::string> identifiers;
    // Only identifiers are kept: bundles of different kinds that declare the same one become a
    // single entry. After a stop this set, too, holds only what had been found.
    for (const EmbeddedBundle& bundle : embeddedBundles(applicationPath, bundleID, stop)) {
        identifiers.insert(bundle.bundleID);
    }
    return identifiers;
}

}  // namespace novra
