#pragma once
// The desktop's applications this user runs, as the Monitor screen and the tray panel list them: one row
// per running instance (its first process), named and pictured as its entry, sorted by name.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/core/apps/running_application_ids.h"
#include "platform/process/running_applications.h"

namespace novra {

struct OpenAppInfo {
    std::int32_t pid = 0;
    std::string applicationId = {};
    std::string localizedName = {};
    // Which window is in front is not known here: always false.
    bool isActive = false;
    // When the process started: with the pid, it tells this process from a later one under its pid.
    std::uint64_t startTicks = 0;
    std::string icon = {};  // the entry's icon: a theme name or an absolute path; empty for none

    friend bool operator==(const OpenAppInfo&, const OpenAppInfo&) = default;
};

// The rows of `instances`, sorted by name (localized, ignoring case); an application whose name is
// empty is left out.
std::vector<OpenAppInfo> openApplicationsOf(const std::vector<RunningApplicationInstance>& instances);

// The applications of user `uid` from `procRoot`. Reads the process table: not on the main thread.
std::vector<OpenAppInfo> listOpenApplications(const std::string& procRoot, uid_t uid,
                                              const ApplicationLookup& applications);

// The same listing for a loop that asks every second: the processes through one `UserProcessReader`,
// the desktop's applications read again when the last reading is older than `kLookupLifetime`. Safe
// from any thread.
class OpenApplicationLister {
public:
    static constexpr std::chrono::seconds kLookupLifetime{5};
    using LookupSource = std::function<std::shared_ptr<const ApplicationLookup>()>;

    // `source` reads the desktop's applications; by default this desktop's.
    explicit OpenApplicationLister(LookupSource source = [] { return desktopApplicationLookup(); })
        : source_(std::move(source)) {}
    std::vector<OpenAppInfo> list(const std::string& procRoot, uid_t uid);
    std::vector<OpenAppInfo> list();

private:
    LookupSource source_;
    std::mutex mutex_;
    std::optional<UserProcessReader> processes_;
    std::shared_ptr<const ApplicationLookup> lookup_;
    std::chrono::steady_clock::time_point lookupRead_;
};

// What tells `app` apart among the listed `apps`: its name, and, when another listed application has the
// same name (two copies of one application), its process identifier too. The name a row shows
// ("Editor (4242)") and the key its identifiers end in ("Editor.4242"); just the name when it is unique.
std::string distinctApplicationName(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps);
std::string applicationRowKey(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps);

// The identifier Novra has among the desktop's applications (its entry "novra.desktop").
std::string ownApplicationId();

}  // namespace novra
