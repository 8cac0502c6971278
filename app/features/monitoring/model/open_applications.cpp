/*
 * Turns a user's running processes into rows sorted by name, either in one reading with a given
 * lookup or through a lister that keeps its process reader and lookup between calls. Both ways end
 * in the same conversion, so they drop and order rows alike. The name and key helpers compare only
 * the rows passed to them, so they need the whole list that is shown.
 */
#include "app/features/monitoring/model/open_applications.h"

#include <unistd.h>

#include <algorithm>

#include "app/core/text/localized_compare.h"

namespace novra {

std::vector<OpenAppInfo> openApplicationsOf(const std::vector<RunningApplicationInstance>& instances) {
    std::vector<OpenAppInfo> applications;
    for (const RunningApplicationInstance& instance : instances) {
        if (instance.application.name.empty()) continue;
        applications.push_back({.pid = instance.pid,
                                .applicationId = instance.application.id,
                                .localizedName = instance.application.name,
                                .isActive = false,
                                .startTicks = instance.startTicks,
                                .icon = instance.application.icon});
    }
    LocalizedComparator comparator(LocalizedComparator::Kind::caseInsensitive);
    // Stable, so applications with equal names, such as two copies of one, keep the order of
    // `instances`.
    std::stable_sort(applications.begin(), applications.end(),
                     [&](const OpenAppInfo& a, const OpenAppInfo& b) {
                         return comparator.less(a.localizedName, b.localizedName);
                     });
    return applications;
}

std::vector<OpenAppInfo> listOpenApplications(const std::string& procRoot, uid_t uid,
                                              const ApplicationLookup& applications) {
    return openApplicationsOf(runningApplicationInstances(userProcesses(procRoot, uid), applications));
}

std::vector<OpenAppInfo> OpenApplicationLister::list(const std::string& procRoot, uid_t uid) {
    std::lock_guard lock(mutex_);
    if (!processes_ || processes_->procRoot() != procRoot) processes_.emplace(procRoot);
    const auto now = std::chrono::steady_clock::now();
    // A lookup read at 0 s serves until 5 s have passed; a null one is asked for again on the next
    // call.
    if (!lookup_ || now - lookupRead_ >= kLookupLifetime) {
        lookup_ = source_ ? source_() : nullptr;
        lookupRead_ = now;
    }
    if (!lookup_) return {};
    return openApplicationsOf(runningApplicationInstances(processes_->read(uid), *lookup_));
}

std::vector<OpenAppInfo> OpenApplicationLister::list() { return list("/proc", ::getuid()); }

namespace {

bool sharesItsName(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps) {
    return std::any_of(apps.begin(), apps.end(), [&](const OpenAppInfo& other) {
        // The pid test keeps `app` from matching its own row in `apps`.
        return other.pid != app.pid && other.localizedName == app.localizedName;
    });
}

}  // namespace

std::string distinctApplicationName(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps) {
    if (!sharesItsName(app, apps)) return app.localizedName;
    return app.localizedName + " (" + std::to_string(app.pid) + ")";
}

// The key isn't fixed for a process: "Editor" becomes "Editor.20" once a second Editor is listed,
// and goes back when that one ends.
std::string applicationRowKey(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps) {
    if (!sharesItsName(app, apps)) return app.localizedName;
    return app.localizedName + "." + std::to_string(app.pid);
}

std::string ownApplicationId() { return "novra"; }

}  // namespace novra
