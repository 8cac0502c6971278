#include "app/features/monitoring/model/open_applications.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>

#include "app/core/apps/application_bundle.h"
#include "app/core/text/localized_compare.h"
#include "platform/fs/path_rules.h"
#include "platform/process/running_applications.h"

namespace novra {
namespace {

std::string bundleFileStem(const std::string& path) {
    std::string name = fs::lastPathComponent(path);
    const std::string extension = fs::pathExtension(name);
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

// A flag of an information list: a Boolean, a number or the usual texts for true.
bool infoFlag(const plist::Dictionary& info, std::string_view key) {
    const plist::Value* value = info.find(key);
    if (!value) return false;
    if (const bool* flag = value->asBool()) return *flag;
    if (const std::int64_t* number = value->asInteger()) return *number != 0;
    if (const std::string* text = value->asString())
        return *text == "1" || *text == "YES" || *text == "yes" || *text == "true" || *text == "TRUE";
    return false;
}

}  // namespace

RunningBundleDescription describeRunningBundle(const std::string& bundlePath) {
    RunningBundleDescription description;
    description.name = bundleFileStem(bundlePath);
    const auto bundle = openApplicationBundle(bundlePath);
    if (!bundle) return description;
    description.bundleID = bundle->bundleIdentifier();
    if (const std::string* displayName = bundle->string("CFBundleDisplayName")) {
        description.name = *displayName;
    } else if (const std::string* bundleName = bundle->string("CFBundleName")) {
        description.name = *bundleName;
    }
    description.isRegular =
        !infoFlag(bundle->info, "LSUIElement") && !infoFlag(bundle->info, "LSBackgroundOnly");
    return description;
}

namespace {

template <class Describe>
std::vector<OpenAppInfo> listWith(std::vector<RunningBundleProcess> processes, Describe&& describe) {
    // The oldest process of each bundle; equal start times go to the lower pid (the list is in pid order).
    std::map<std::string, RunningBundleProcess> oldest;
    for (RunningBundleProcess& process : processes) {
        auto [place, added] = oldest.try_emplace(process.bundlePath, process);
        if (!added && process.startTicks < place->second.startTicks) place->second = std::move(process);
    }
    std::vector<OpenAppInfo> applications;
    for (const auto& [bundlePath, process] : oldest) {
        RunningBundleDescription description = describe(bundlePath);
        if (!description.isRegular || description.name.empty()) continue;
        applications.push_back(
            {process.pid, std::move(description.bundleID), std::move(description.name), false});
    }
    LocalizedComparator comparator(LocalizedComparator::Kind::caseInsensitive);
    std::stable_sort(applications.begin(), applications.end(),
                     [&](const OpenAppInfo& a, const OpenAppInfo& b) {
                         return comparator.less(a.localizedName, b.localizedName);
                     });
    return applications;
}

}  // namespace

std::vector<OpenAppInfo> listOpenApplications(const std::string& procRoot, uid_t uid) {
    return listWith(runningApplicationProcesses(procRoot, uid), describeRunningBundle);
}

std::vector<OpenAppInfo> listOpenApplications() { return listOpenApplications("/proc", ::getuid()); }

std::vector<OpenAppInfo> OpenApplicationLister::list(const std::string& procRoot, uid_t uid) {
    std::lock_guard lock(mutex_);
    if (!processes_ || processes_->procRoot() != procRoot) processes_.emplace(procRoot);
    std::vector<OpenAppInfo> applications = listWith(
        processes_->read(uid), [this](const std::string& bundlePath) { return describe(bundlePath); });
    // Bundles no longer running are forgotten, so the cache stays as small as the list.
    if (cache_.size() > 4 * applications.size() + 16) cache_.clear();
    return applications;
}

std::vector<OpenAppInfo> OpenApplicationLister::list() { return list("/proc", ::getuid()); }

RunningBundleDescription OpenApplicationLister::describe(const std::string& bundlePath) {
    struct stat info {};
    Stamp stamp;
    if (::stat((bundlePath + "/Contents/Info.plist").c_str(), &info) == 0) {
        stamp = Stamp{static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    auto found = cache_.find(bundlePath);
    if (found != cache_.end() && found->second.first == stamp) return found->second.second;
    RunningBundleDescription description = describeRunningBundle(bundlePath);
    cache_[bundlePath] = {stamp, description};
    return description;
}

namespace {

bool sharesItsName(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps) {
    return std::any_of(apps.begin(), apps.end(), [&](const OpenAppInfo& other) {
        return other.pid != app.pid && other.localizedName == app.localizedName;
    });
}

}  // namespace

std::string distinctApplicationName(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps) {
    if (!sharesItsName(app, apps)) return app.localizedName;
    return app.localizedName + " (" + std::to_string(app.pid) + ")";
}

std::string applicationRowKey(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps) {
    if (!sharesItsName(app, apps)) return app.localizedName;
    return app.localizedName + "." + std::to_string(app.pid);
}

std::optional<std::string> ownBundleIdentifier() {
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    const auto bundle = bundlePathOfExecutable(std::string_view(target, static_cast<std::size_t>(length)));
    if (!bundle) return std::nullopt;
    return describeRunningBundle(*bundle).bundleID;
}

}  // namespace novra
