/*
 * Walks the given application folders once and records the path of each bundle under its
 * identifier; lookups afterwards only read that map. The walk chooses which folders to enter,
 * openApplicationBundle() supplies the identifier, and a bundle without one is left out.
 */
#include "app/core/apps/application_index.h"

#include <algorithm>
#include <cctype>

#include "app/core/apps/application_bundle.h"
#include "app/core/home/real_home.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/path_rules.h"

namespace novra {
namespace {

// Lowercased first, so "Tool.APP" counts as well.
bool hasAppExtension(std::string_view name) { return asciiLowercased(fs::pathExtension(name)) == "app"; }

}  // namespace

std::vector<std::string> standardApplicationFolders(const std::string& home) {
    return {"/Applications", "/Applications/Utilities", "/System/Applications",
            "/System/Applications/Utilities", fs::appendingPathComponent(home, "Applications")};
}

ApplicationIndex::ApplicationIndex(const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        fs::DirectoryEnumerator walk(root, {.skipHidden = true, .skipPackageContents = true});
        while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
            const bool isApp = hasAppExtension(entry->name());
            // Passes folders, plus links named "*.app", which openApplicationBundle() follows.
            // Plain files and other links stop here.
            if (!entry->info.isDirectory() && !(isApp && entry->info.isSymlink())) {
                continue;
            }
            if (!isApp) {
                // A folder at level 4 is not entered, so X.app is found at level 4 but not at
                // level 5.
                if (entry->level >= kMaxDepth) {
                    walk.skipDescendants();
                }
                continue;
            }
            // Done before the bundle is opened, so helper applications inside stay out of the
            // index even when the outer bundle has no identifier.
            walk.skipDescendants();
            const std::optional<ApplicationBundle> bundle = openApplicationBundle(entry->path);
            const std::optional<std::string> identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
            if (identifier && !identifier->empty()) {
                std::vector<std::string>& urls = urlsByIdentifier_[*identifier];
                std::string url = fs::standardizePath(entry->path);
                // Roots may overlap: "/Applications/Utilities" is reached from "/Applications" and
                // again as its own root. The first position found is kept.
                if (std::find(urls.begin(), urls.end(), url) == urls.end()) {
                    urls.push_back(std::move(url));
                }
            }
        }
    }
}

std::vector<std::string> ApplicationIndex::urlsForBundleID(std::string_view bundleID) const {
    if (bundleID.empty()) {
        return {};
    }
    auto found = urlsByIdentifier_.find(std::string(bundleID));
    return found == urlsByIdentifier_.end() ? std::vector<std::string>{} : found->second;
}

std::vector<std::string> applicationURLsForBundleID(std::string_view bundleID,
                                                    const ApplicationIndex& index) {
    return index.urlsForBundleID(bundleID);
}

std::vector<std::string> applicationURLsForBundleID(std::string_view bundleID) {
    // Returns before the index is built, which would walk the standard folders.
    if (bundleID.empty()) {
        return {};
    }
    return ApplicationIndex(standardApplicationFolders(realHomeDirectoryPath())).urlsForBundleID(bundleID);
}

}  // namespace novra
