#include "app/core/apps/installed_application.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <unordered_set>

#include "app/core/apps/application_bundle.h"
#include "app/core/model/hash_combine.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/core/text/localized_compare.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"

namespace novra {
namespace {

std::string fileNameWithoutExtension(const std::string& path) {
    std::string name = fs::lastPathComponent(path);
    const std::string extension = fs::pathExtension(name);
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

InstalledApplication describe(const std::string& url) {
    InstalledApplication application;
    application.url = url;
    std::optional<ApplicationBundle> bundle = openApplicationBundle(url);
    if (bundle) {
        application.bundleID = bundle->bundleIdentifier();
        if (const std::string* displayName = bundle->string("CFBundleDisplayName")) {
            application.name = *displayName;
        } else if (const std::string* bundleName = bundle->string("CFBundleName")) {
            application.name = *bundleName;
        } else {
            application.name = fileNameWithoutExtension(url);
        }
        if (const std::string* shortVersion = bundle->string("CFBundleShortVersionString")) {
            application.version = *shortVersion;
        } else if (const std::string* buildVersion = bundle->string("CFBundleVersion")) {
            application.version = *buildVersion;
        }
    } else {
        application.name = fileNameWithoutExtension(url);
    }
    application.isProtected =
        !application.bundleID || AppProtectionPolicy::isProtectedApp(*application.bundleID);
    return application;
}

// The root's direct entries, hidden ones left out; a root that is a link to a folder is listed through
// the link, as the roots are folders the caller names.
std::optional<std::vector<fs::DirectoryEntry>> listRoot(const std::string& root) {
    std::error_code error;
    if (!fs::entryInfo(root, error)) {
        return std::nullopt;
    }
    auto entries = fs::listDirectory(fs::resolveSymlinks(root), error);
    if (entries) {
        std::erase_if(*entries, [](const fs::DirectoryEntry& entry) { return entry.info.isHidden; });
    }
    return entries;
}

}  // namespace

std::string InstalledApplication::identity() const { return fs::standardizePath(url); }

std::vector<InstalledApplication> listInstalledApplications(const std::vector<std::string>& roots) {
    std::unordered_set<std::string> seen;
    std::vector<InstalledApplication> applications;
    for (const std::string& root : roots) {
        std::optional<std::vector<fs::DirectoryEntry>> entries = listRoot(root);
        if (!entries) {
            continue;
        }
        for (const fs::DirectoryEntry& entry : *entries) {
            if (asciiLowercased(fs::pathExtension(entry.name)) != "app") {
                continue;
            }
            const std::string url = fs::appendingPathComponent(root, entry.name);
            if (!seen.insert(fs::standardizePath(url)).second) {
                continue;
            }
            applications.push_back(describe(url));
        }
    }
    LocalizedComparator comparator(LocalizedComparator::Kind::caseInsensitive);
    std::stable_sort(applications.begin(), applications.end(),
                     [&](const InstalledApplication& lhs, const InstalledApplication& rhs) {
                         return comparator.less(lhs.name, rhs.name);
                     });
    return applications;
}

}  // namespace novra

std::size_t std::hash<novra::InstalledApplication>::operator()(
    const novra::InstalledApplication& application) const noexcept {
    novra::Hasher hasher;
    hasher.combine(application.url).combine(application.name);
    if (application.bundleID)
        hasher.combine(1).combine(*application.bundleID);
    else
        hasher.combine(0);
    if (application.version)
        hasher.combine(1).combine(*application.version);
    else
        hasher.combine(0);
    hasher.combine(application.isProtected);
    return hasher.finalize();
}
