// The uninstall of one application by the coordinator: the checks that refuse the whole plan, then each
// candidate moved to the Trash only when it lies in one of the application's own places.
#include "app/core/removal/uninstall_execution.h"

#include "app/core/apps/bundle_identifier.h"
#include "app/core/apps/code_signing_identity.h"
#include "app/core/apps/installed_application.h"
#include "app/core/removal/removal_run.h"
#include "app/core/removal/safe_action_coordinator.h"
#include "app/core/removal/uninstall_embedded_bundles.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr std::string_view kInvalidIdentity = "system app or invalid identity";
constexpr std::string_view kInvalidTarget = "invalid uninstall target";
constexpr std::string_view kRunning = "the app is running; quit it before uninstalling";
constexpr std::string_view kNeedsTrash = "uninstalling requires recoverable removal (Trash)";
constexpr std::string_view kNotOwned = "item does not belong exactly to the selected app";

}  // namespace

namespace uninstall_rules {
namespace {

// The first non-empty "/"-separated piece of `path` after "`root`/", or none when `path` is not below `root`.
std::optional<std::string_view> firstPieceBelow(std::string_view path, std::string_view root) {
    if (path.size() <= root.size() || !path.starts_with(root) || path[root.size()] != '/') {
        return std::nullopt;
    }
    std::string_view rest = path.substr(root.size() + 1);
    while (rest.starts_with('/')) {
        rest.remove_prefix(1);
    }
    return rest.substr(0, rest.find('/'));
}

bool isIdentifierOrExtension(std::string_view name, std::string_view identifier) {
    return name == identifier || (name.size() > identifier.size() && name.starts_with(identifier) &&
                                  name[identifier.size()] == '.');
}

}  // namespace

bool hasAppExtension(std::string_view path) { return asciiLowercased(fs::pathExtension(path)) == "app"; }

std::set<std::string> signedGroups(const std::string& bundlePath) {
    std::set<std::string> groups;
    if (std::optional<CodeSigningIdentity> identity = readCodeSigningIdentity(bundlePath)) {
        for (const std::string& group : identity->applicationGroups) {
            if (isSafeDottedIdentifier(group)) {
                groups.insert(group);
            }
        }
    }
    return groups;
}

std::set<std::string> otherApplicationsIdentifiers(const std::vector<std::string>& roots,
                                                   std::string_view bundlePath, std::string_view bundleID) {
    const std::string selected = fs::standardizePath(bundlePath);
    std::set<std::string> identifiers;
    for (const InstalledApplication& application : listInstalledApplications(roots)) {
        if (fs::standardizePath(application.url) == selected || application.bundleID == bundleID) {
            continue;
        }
        if (application.bundleID && isValidBundleIdentifier(*application.bundleID)) {
            identifiers.insert(*application.bundleID);
        }
        identifiers.merge(identifiersWithinBundle(application.url));
    }
    return identifiers;
}

bool belongsExactlyToApp(std::string_view path, const std::set<std::string>& identifiers,
                         const std::set<std::string>& appGroups, std::string_view bundlePath,
                         std::string_view home, const std::set<std::string>& otherApplications) {
    // A place named after an identifier another application holds, or extends more closely, is its.
    auto ours = [&](std::string_view name) {
        return !belongsToAnotherApplication(name, identifiers, otherApplications);
    };
    const std::string item = fs::standardizePath(path);
    if (item == fs::standardizePath(bundlePath)) {
        return true;
    }
    const std::string library = fs::standardizePath(fs::appendingPathComponent(home, "Library"));
    auto in = [&](std::string_view relative) { return fs::appendingPathComponent(library, relative); };
    // The desktop's own places for an application's settings, caches and data.
    const std::string standardHome = fs::standardizePath(home);
    auto inHome = [&](std::string_view relative) {
        return fs::appendingPathComponent(standardHome, relative);
    };

    if (!appGroups.empty()) {
        if (std::optional<std::string_view> group = firstPieceBelow(item, in("Group Containers"));
            group && appGroups.contains(std::string(*group))) {
            return true;
        }
    }
    for (const std::string& id : identifiers) {
        for (const std::string& folder :
             {in("Application Support/" + id), in("Caches/" + id), in("Logs/" + id),
              in("Saved Application State/" + id + ".savedState"), in("HTTPStorages/" + id),
              in("Autosave Information/" + id), in("WebKit/com.apple.WebKit.WebContent/" + id),
              inHome(".config/" + id), inHome(".cache/" + id), inHome(".local/share/" + id)}) {
            if (fs::isSameOrDescendant(item, folder)) {
                return ours(id);
            }
        }
        for (const std::string& file :
             {in("Preferences/" + id + ".plist"), in("HTTPStorages/" + id + ".binarycookies"),
              in("Cookies/" + id + ".binarycookies")}) {
            if (item == file) {
                return ours(id);
            }
        }
        for (std::string_view root :
             {"Containers", "Application Scripts", "WebKit", "Application Support/FileProvider"}) {
            if (std::optional<std::string_view> entry = firstPieceBelow(item, in(root));
                entry && isIdentifierOrExtension(*entry, id)) {
                return ours(*entry);
            }
        }
        if (std::optional<std::string_view> agent = firstPieceBelow(item, in("LaunchAgents"));
            agent && agent->ends_with(".plist")) {
            const std::string_view name = agent->substr(0, agent->size() - 6);
            if (isIdentifierOrExtension(name, id)) {
                return ours(name);
            }
        }
    }
    return false;
}

}  // namespace uninstall_rules

SafeActionCoordinator::RunResults SafeActionCoordinator::uninstall(const UninstallPlan& plan,
                                                                   const ResultHandler& onResult,
                                                                   std::stop_token stop) {
    const std::string& bundleID = plan.appBundleID;
    if (bundleID.empty() || AppProtectionPolicy::isProtectedApp(bundleID)) {
        return refuseAll(plan.candidates, text(kInvalidIdentity), onResult);
    }
    if (!isValidBundleIdentifier(bundleID) || !uninstall_rules::hasAppExtension(plan.appBundleURL) ||
        !isUnderAllowedAppRoot(plan.appBundleURL)) {
        return refuseAll(plan.candidates, text(kInvalidTarget), onResult);
    }
    if (config_.runningBundleIDs && config_.runningBundleIDs().contains(bundleID)) {
        return refuseAll(plan.candidates, text(kRunning), onResult);
    }

    std::set<std::string> identifiers = embeddedBundleIDs(plan.appBundleURL, bundleID);
    identifiers.insert(bundleID);
    const std::set<std::string> groups = uninstall_rules::signedGroups(plan.appBundleURL);
    const std::set<std::string> others =
        uninstall_rules::otherApplicationsIdentifiers(config_.allowedAppRoots, plan.appBundleURL, bundleID);

    // One item at a time through a run of this configuration: its start record, its stop check before
    // each item and each item's record before the next.
    std::lock_guard lock(mutex_);
    RemovalRun removal(config_, std::move(stop));
    RunResults run;
    run.results = removal.handle(
        plan.candidates,
        [&](SafeActionCoordinator& coordinator, const Candidate& candidate) {
            if (candidate.removalMode != RemovalMode::trash)
                return OperationOutcome::refusedProtected(text(kNeedsTrash));
            if (!belongsExactlyToApp(candidate.path, identifiers, groups, plan.appBundleURL, others))
                return OperationOutcome::refusedProtected(text(kNotOwned));
            return coordinator.remove(candidate, RemovalContext::uninstall, bundleID);
        },
        {},
        [&onResult](const OperationResult& result) {
            if (onResult) onResult(result);
        });
    run.historyFailed = removal.historyFailed();
    return run;
}

bool SafeActionCoordinator::belongsExactlyToApp(std::string_view path,
                                                const std::set<std::string>& identifiers,
                                                const std::set<std::string>& appGroups,
                                                std::string_view bundlePath,
                                                const std::set<std::string>& otherApplications) const {
    return uninstall_rules::belongsExactlyToApp(path, identifiers, appGroups, bundlePath, config_.home,
                                                otherApplications);
}

}  // namespace novra
