#pragma once
// The regular applications this user runs, as the Monitor screen and the tray panel list them: one entry
// per bundle (its oldest process), named as the installed-applications list names bundles, sorted by name.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/running_applications.h"

namespace novra {

struct OpenAppInfo {
    std::int32_t pid = 0;
    std::optional<std::string> bundleID;
    std::string localizedName;
    // Which window is in front is not known here: always false.
    bool isActive = false;

    friend bool operator==(const OpenAppInfo&, const OpenAppInfo&) = default;
};

// What a running bundle's information list says of it.
struct RunningBundleDescription {
    std::optional<std::string> bundleID;  // "CFBundleIdentifier" when it is text
    // "CFBundleDisplayName", else "CFBundleName", else the bundle's file name without its extension.
    std::string name;
    // False when "LSUIElement" or "LSBackgroundOnly" is set: an agent or a background process.
    bool isRegular = true;
};

RunningBundleDescription describeRunningBundle(const std::string& bundlePath);

// The regular applications of user `uid` from `procRoot`, sorted by name (localized, ignoring case); a
// bundle whose name is empty is left out. Reads the process table and the bundles: not on the main thread.
std::vector<OpenAppInfo> listOpenApplications(const std::string& procRoot, uid_t uid);
std::vector<OpenAppInfo> listOpenApplications();

// The same listing for a loop that asks every second: a bundle's information list is read again only when
// its file changed (another inode, size or modification time), and the processes through one
// `RunningApplicationReader`. Safe from any thread.
class OpenApplicationLister {
public:
    std::vector<OpenAppInfo> list(const std::string& procRoot, uid_t uid);
    std::vector<OpenAppInfo> list();

private:
    struct Stamp {
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    RunningBundleDescription describe(const std::string& bundlePath);

    std::mutex mutex_;
    std::optional<RunningApplicationReader> processes_;
    std::map<std::string, std::pair<Stamp, RunningBundleDescription>> cache_;
};

// What tells `app` apart among the listed `apps`: its name, and, when another listed application has the
// same name (two copies of one application), its process identifier too. The name a row shows
// ("Editor (4242)") and the key its identifiers end in ("Editor.4242"); just the name when it is unique.
std::string distinctApplicationName(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps);
std::string applicationRowKey(const OpenAppInfo& app, const std::vector<OpenAppInfo>& apps);

// The identifier of the bundle this program runs from; none when it runs from no bundle (the usual case).
std::optional<std::string> ownBundleIdentifier();

}  // namespace novra
