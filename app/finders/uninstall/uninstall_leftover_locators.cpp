// Where one application's data lives and how large it is: the locating half of UninstallCandidateFinder.

#include <sys/vfs.h>

#include <algorithm>
#include <system_error>

#include "app/core/apps/bundle_identifier.h"
#include "app/core/text/lowercase.h"
#include "app/finders/uninstall/uninstall_candidate_finder.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"

namespace novra {
namespace {

// Both the filter on launch plists and the trimming of their names use this length, so a name that
// passed the filter can be cut by it without underflow.
constexpr std::string_view kPlistSuffix = ".plist";
// Entries that begin with this are skipped in the launch folders and among helper tools before any
// other comparison. Receipts and the prefix folders are not filtered by it.
constexpr std::string_view kSystemPrefix = "com.apple.";
// Names shorter than this are never matched by name: too many unrelated files share them.
constexpr std::size_t kMinimumMatchedNameLength = 5;

// The error code is dropped, so a path that cannot be read counts as absent, just like one that is
// not there.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::entryInfo(path, error).has_value();
}

// `name` is `identifier` or begins with `identifier` and a dot.
bool isIdentifierOrExtension(std::string_view name, std::string_view identifier) {
    // The size comparison comes first so that the index stays in range. For "com.example.app" the
    // character at index 15 decides: '.' in "com.example.app.agent" matches, 'l' in
    // "com.example.application" does not. An empty identifier would match names with a leading
    // dot, so callers check isValidBundleIdentifier before they rely on this.
    return name == identifier || (name.size() > identifier.size() && name.starts_with(identifier) &&
                                  name[identifier.size()] == '.');
}

// Only the plain space character is replaced; an empty replacement deletes it. Working byte by
// byte cannot split a UTF-8 character, because the space byte never occurs inside a longer
// sequence.
std::string replacingSpaces(std::string_view text, std::string_view replacement) {
    std::string result;
    for (char c : text) {
        if (c == ' ') {
            result += replacement;
        } else {
            result += c;
        }
    }
    return result;
}

// The forms of the application's name that helper tools are matched against.
std::vector<std::string> helperNameVariants(std::string_view applicationName) {
    const std::string lower = unicodeLowercased(applicationName);
    // The whole name is looked up, not its words: "Backup" gives no variants, while "Acme Backup"
    // still does.
    if (UninstallCandidateFinder::genericNameWords().contains(lower)) {
        return {};
    }
    std::vector<std::string> variants;
    // The copy by value is needed for the move below, since elements of an initializer list are
    // const. A name without spaces yields the same variant four times, which costs repeated
    // comparisons but does not change the result.
    for (std::string variant :
         {lower, replacingSpaces(lower, ""), replacingSpaces(lower, "-"), replacingSpaces(lower, "_")}) {
        // Length is counted in code points and after the replacement, so a name can pass in one
        // form and fail in another: "ab cd" has five and stays, "abcd" has four and is dropped.
        if (codePointCount(variant) > kMinimumMatchedNameLength - 1) {
            variants.push_back(std::move(variant));
        }
    }
    return variants;
}

// Adds to `found` without clearing it, so that systemLeftovers can collect several folders in one
// list. A folder that cannot be listed adds nothing.
void appendHelperTools(const std::string& folder, std::string_view identifier,
                       std::string_view applicationName, std::vector<std::string>& found) {
    std::optional<std::vector<std::string>> names = fs::listVisibleNames(folder);
    if (!names) {
        return;
    }
    const bool usable = isValidBundleIdentifier(identifier);
    const std::vector<std::string> variants = helperNameVariants(applicationName);
    for (const std::string& name : *names) {
        if (name.starts_with(kSystemPrefix)) {
            continue;
        }
        // An exact match is accepted even for an identifier that is not valid, such as "unknown".
        // Matching longer names needs a valid one, as a loose prefix would draw in entries of
        // other programs.
        const bool byIdentifier = name == identifier || (usable && isIdentifierOrExtension(name, identifier));
        if (byIdentifier || (!variants.empty() && UninstallCandidateFinder::nameMatches(name, variants))) {
            found.push_back(fs::appendingPathComponent(folder, name));
        }
    }
}

// Receipts are matched by identifier alone, never by the application's name, and an invalid
// identifier finds none, not even a receipt with exactly that name.
void appendReceipts(const std::string& folder, std::string_view identifier, std::vector<std::string>& found) {
    if (!isValidBundleIdentifier(identifier)) {
        return;
    }
    std::optional<std::vector<std::string>> names = fs::listVisibleNames(folder);
    if (!names) {
        return;
    }
    for (const std::string& name : *names) {
        // `base` is a view into `name` that loses the suffix for the comparison, while the path is
        // built from the full `name`. "com.acme.studio.pkg.bom" becomes "com.acme.studio.pkg",
        // which extends "com.acme.studio"; other suffixes are passed over.
        std::string_view base = name;
        if (base.ends_with(".bom")) {
            base.remove_suffix(4);
        } else if (base.ends_with(kPlistSuffix)) {
            base.remove_suffix(kPlistSuffix.size());
        } else {
            continue;
        }
        if (isIdentifierOrExtension(base, identifier)) {
            found.push_back(fs::appendingPathComponent(folder, name));
        }
    }
}

}  // namespace

std::set<UninstallCandidateFinder::EmbeddedBundle> UninstallCandidateFinder::embeddedBundles(
    const std::string& applicationPath, std::string_view bundleID, std::stop_token stop) {
    // The namespace must be spelled out: without it the name resolves to this member function,
    // which would then call itself.
    return novra::embeddedBundles(applicationPath, bundleID, stop);
}

std::set<std::string> UninstallCandidateFinder::embeddedBundleIDs(const std::string& applicationPath,
                                                                  std::string_view bundleID,
                                                                  std::stop_token stop) {
    return novra::embeddedBundleIDs(applicationPath, bundleID, stop);
}

// Keeps only the bundles of the two kinds tested below and reduces them to a sorted list of
// distinct identifiers.
std::vector<std::string> UninstallCandidateFinder::systemExtensionIDs(const std::string& applicationPath,
                                                                      std::string_view bundleID,
                                                                      std::stop_token stop) {
    std::vector<std::string> identifiers;
    for (const EmbeddedBundle& bundle : embeddedBundles(applicationPath, bundleID, stop)) {
        if (bundle.kind == "systemextension" || bundle.kind == "dext") {
            identifiers.push_back(bundle.bundleID);
        }
    }
    // The sort has to precede the erase, because std::unique drops only equal neighbours.
    std::sort(identifiers.begin(), identifiers.end());
    identifiers.erase(std::unique(identifiers.begin(), identifiers.end()), identifiers.end());
    return identifiers;
}

// Builds the candidate paths from text alone and does not look at the disk, so the result says
// nothing about which of them exist. The order is that of the table below.
std::vector<std::string> UninstallCandidateFinder::exactLibraryLeftovers(std::string_view identifier,
                                                                         const std::string& library) {
    // An identifier becomes part of a path here, so the check matters: an empty one would turn
    // "Caches/" + id into the whole Caches folder, and "../x.y" would lead out of it.
    if (!isValidBundleIdentifier(identifier)) {
        return {};
    }
    const std::string id(identifier);
    const std::string relative[] = {
        "Application Support/" + id,
        "Caches/" + id,
        "Logs/" + id,
        "Saved Application State/" + id + ".savedState",
        "WebKit/" + id,
        "WebKit/com.apple.WebKit.WebContent/" + id,
        "Containers/" + id,
        "Application Scripts/" + id,
        "Application Support/FileProvider/" + id,
        "HTTPStorages/" + id,
        "Autosave Information/" + id,
        "HTTPStorages/" + id + ".binarycookies",
        "Cookies/" + id + ".binarycookies",
        "Preferences/" + id + ".plist",
    };
    std::vector<std::string> paths;
    for (const std::string& location : relative) {
        paths.push_back(fs::appendingPathComponent(library, location));
    }
    return paths;
}

// Like exactLibraryLeftovers, this names places without testing that they exist, for example
// ".config/com.example.app" below `home`. The same check keeps an empty identifier from naming the
// whole folder.
std::vector<std::string> UninstallCandidateFinder::exactHomeDataLeftovers(std::string_view identifier,
                                                                          const std::string& home) {
    if (!isValidBundleIdentifier(identifier)) {
        return {};
    }
    std::vector<std::string> paths;
    for (std::string_view folder : {".config", ".cache", ".local/share"}) {
        paths.push_back(fs::appendingPathComponent(fs::appendingPathComponent(home, folder), identifier));
    }
    return paths;
}

// Unlike the exact locators, this reads the folders, so the entries it returns were present when
// listed. They come folder by folder in the order of kPrefixFolders, and a folder that cannot be
// listed is skipped without ending the search.
std::vector<UninstallCandidateFinder::NamedItem> UninstallCandidateFinder::prefixedContainerEntries(
    std::string_view identifier, const std::string& library) {
    std::vector<NamedItem> found;
    if (!isValidBundleIdentifier(identifier)) {
        return found;
    }
    for (std::string_view prefixFolder : kPrefixFolders) {
        const std::string folder = fs::appendingPathComponent(library, prefixFolder);
        std::optional<std::vector<std::string>> names = fs::listVisibleNames(folder);
        if (!names) {
            continue;
        }
        for (std::string& name : *names) {
            if (isIdentifierOrExtension(name, identifier)) {
                // Braced initializers are evaluated left to right, so the path is built from
                // `name` before `name` is moved away. Swapping the two would build it from a
                // moved-from string.
                found.push_back({fs::appendingPathComponent(folder, name), std::move(name)});
            }
        }
    }
    return found;
}

std::vector<UninstallCandidateFinder::NamedItem> UninstallCandidateFinder::userLaunchAgentLeftovers(
    std::string_view identifier, const std::string& library) {
    std::vector<NamedItem> found;
    const std::string folder = fs::appendingPathComponent(library, "LaunchAgents");
    // matchingLaunchPlists accepts an equal name even for an invalid identifier, so this check is
    // what keeps "unknown.plist" out of the user's results.
    if (!isValidBundleIdentifier(identifier) || !exists(folder)) {
        return found;
    }
    // The empty name and `false` switch off matching by name, leaving the identifier as the only
    // criterion.
    for (std::string& path : matchingLaunchPlists(folder, identifier, "", false)) {
        std::string name = fs::lastPathComponent(path);
        // Each returned path ends in ".plist", so the subtraction cannot go below zero:
        // "com.example.app.agent.plist" becomes "com.example.app.agent". The name is taken before
        // the path is moved on the next line.
        name.resize(name.size() - kPlistSuffix.size());
        found.push_back({std::move(path), std::move(name)});
    }
    return found;
}

// A plist is accepted when its name without the suffix equals the identifier, extends a valid one,
// or, if `matchByName` is set, matches the application's name. An unlistable folder gives an empty
// result.
std::vector<std::string> UninstallCandidateFinder::matchingLaunchPlists(const std::string& folder,
                                                                        std::string_view identifier,
                                                                        std::string_view applicationName,
                                                                        bool matchByName) {
    std::vector<std::string> found;
    std::optional<std::vector<std::string>> names = fs::listVisibleNames(folder);
    if (!names) {
        return found;
    }
    const std::string lowerName = unicodeLowercased(applicationName);
    // All three conditions must hold: "Kite" fails with four code points, "Backup" fails as a
    // generic word.
    const bool byName = matchByName && codePointCount(applicationName) >= kMinimumMatchedNameLength &&
                        !genericNameWords().contains(lowerName);
    // Holds the name with its spaces as they are. The variants used for helper tools are not tried
    // here, so "acme-sync-studio.plist" does not match "Acme Sync Studio".
    const std::vector<std::string> nameList{lowerName};
    const bool usable = isValidBundleIdentifier(identifier);
    for (const std::string& name : *names) {
        if (!name.ends_with(kPlistSuffix) || name.starts_with(kSystemPrefix)) {
            continue;
        }
        const std::string_view base = std::string_view(name).substr(0, name.size() - kPlistSuffix.size());
        if ((usable && isIdentifierOrExtension(base, identifier)) || base == identifier ||
            (byName && nameMatches(base, nameList))) {
            found.push_back(fs::appendingPathComponent(folder, name));
        }
    }
    return found;
}

// Lowercases `text` only; the names must arrive in lower case or they will not match. One matching
// name is enough.
bool UninstallCandidateFinder::nameMatches(std::string_view text,
                                           const std::vector<std::string>& lowercasedNames) {
    const std::string lower = unicodeLowercased(text);
    for (const std::string& name : lowercasedNames) {
        // An empty name is a prefix of every text and would match far too much, so it is skipped.
        if (name.empty() || !lower.starts_with(name)) {
            continue;
        }
        if (lower.size() == name.size()) {
            return true;
        }
        // The text is longer than the name at this point, so the index is valid. After "acme
        // sync", the '-' in "acme sync-helper" matches and the 'e' in "acme syncer" does not.
        const char next = lower[name.size()];
        if (next == ' ' || next == '-' || next == '_' || next == '.') {
            return true;
        }
    }
    return false;
}

// Collects launch agents, launch daemons, helper tools and receipts, in that order, below `root`.
// Matching by name is on for the first three; receipts go by identifier.
std::vector<std::string> UninstallCandidateFinder::systemLeftovers(std::string_view identifier,
                                                                   std::string_view applicationName,
                                                                   const std::string& root) {
    std::vector<std::string> found;
    for (std::string_view launchFolder : {"Library/LaunchAgents", "Library/LaunchDaemons"}) {
        const std::string folder = fs::appendingPathComponent(root, launchFolder);
        if (exists(folder)) {
            std::vector<std::string> plists = matchingLaunchPlists(folder, identifier, applicationName, true);
            found.insert(found.end(), plists.begin(), plists.end());
        }
    }
    appendHelperTools(fs::appendingPathComponent(root, "Library/PrivilegedHelperTools"), identifier,
                      applicationName, found);
    appendReceipts(fs::appendingPathComponent(root, "private/var/db/receipts"), identifier, found);
    return found;
}

// Lookups are case sensitive, so callers lowercase the name first, and new entries must be written
// in lower case. The set is built on the first call and shared afterwards.
const std::set<std::string, std::less<>>& UninstallCandidateFinder::genericNameWords() {
    static const std::set<std::string, std::less<>> words{
        "music",    "notes",     "photos",   "finder",  "safari",  "preview",   "calendar", "contacts",
        "messages", "reminders", "clock",    "weather", "stocks",  "books",     "news",     "podcasts",
        "voice",    "files",     "store",    "system",  "helper",  "agent",     "daemon",   "service",
        "update",   "sync",      "backup",   "cloud",   "manager", "monitor",   "server",   "client",
        "worker",   "runner",    "launcher", "driver",  "plugin",  "extension", "widget",   "utility",
    };
    return words;
}

// No value means that the entry could not be read, which callers can tell apart from a size of
// zero. A folder's size can be a partial sum, because directorySize stops at kMeasureLimit or on
// request.
std::optional<std::int64_t> UninstallCandidateFinder::measuredSize(const std::string& path,
                                                                   const Clock& clock, std::stop_token stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) {
        return std::nullopt;
    }
    if (info->isDirectory()) {
        return directorySize(path, kMeasureLimit, clock, stop);
    }
    return static_cast<std::int64_t>(info->allocatedSize);
}

// Returns what was added up so far when the time runs out or a stop is requested, with no sign
// that the sum is partial. The checks run between entries, so a slow step of the walk itself is
// not interrupted.
std::int64_t UninstallCandidateFinder::directorySize(const std::string& folder,
                                                     std::chrono::steady_clock::duration limit,
                                                     const Clock& clock, std::stop_token stop) {
    const std::chrono::steady_clock::time_point deadline = clock() + limit;
    std::int64_t total = 0;
    fs::DirectoryEnumerator walk(folder);
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (stop.stop_requested() || clock() > deadline) {
            break;
        }
        // Folders and symbolic links add nothing themselves. Each hard link met in the walk is
        // counted, so a file with two names inside the folder counts twice.
        if (entry->info.isRegularFile()) {
            total += static_cast<std::int64_t>(entry->info.allocatedSize);
        }
    }
    return total;
}

// A volume that cannot be queried, for instance because the path is missing, is reported as not
// case sensitive.
bool UninstallCandidateFinder::isCaseSensitiveVolume(const std::string& path) {
    struct statfs volume {};
    if (::statfs(path.c_str(), &volume) != 0) {
        return false;
    }
    return isCaseSensitiveFileSystem(static_cast<std::uint64_t>(volume.f_type));
}

bool UninstallCandidateFinder::isCaseSensitiveFileSystem(std::uint64_t fileSystemType) {
    // statfs magic numbers (linux/magic.h and the drivers; NTFS and HFS are not in the public header).
    constexpr std::uint64_t kCaseInsensitive[] = {
        0x4d44,      // vfat, msdos
        0x2011BAB0,  // exfat
        0x5346544e,  // ntfs, ntfs3
        0x4244,      // hfs
        0x482b,      // hfsplus
        0x517B,      // smb
        0xFF534D42,  // cifs
        0xFE534D42,  // smb2
    };
    // The mask matters where f_type is a signed 32-bit value: 0xFF534D42 widens to
    // 0xFFFFFFFFFF534D42 and would miss its table entry. A type outside the table counts as case
    // sensitive.
    return std::find(std::begin(kCaseInsensitive), std::end(kCaseInsensitive),
                     fileSystemType & 0xFFFFFFFFu) == std::end(kCaseInsensitive);
}

}  // namespace novra
