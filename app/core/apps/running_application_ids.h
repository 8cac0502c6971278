#pragma once
// The desktop's applications that are running now, one row per running instance: which application a
// process belongs to is decided by the systemd unit the desktop launched it in, by the Flatpak sandbox it
// runs in, or, for a process in neither, by its executable being the program an application's entry
// names.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/running_applications.h"

namespace novra {

// What the rows need of an application of the desktop.
struct KnownApplication {
    std::string id;    // the desktop file id without ".desktop" (a Flatpak's application id)
    std::string name;  // its entry's name in the interface language
    std::string icon;  // its entry's icon: a theme name or an absolute path; empty for none

    friend bool operator==(const KnownApplication&, const KnownApplication&) = default;
};

// The desktop's applications as the matching asks for them.
class ApplicationLookup {
public:
    virtual ~ApplicationLookup() = default;
    // The application of desktop file id `id` (without ".desktop").
    virtual std::optional<KnownApplication> withIdentifier(std::string_view id) const = 0;
    // The application whose entry names the program at `executablePath` (a resolved path).
    virtual std::optional<KnownApplication> runningProgram(std::string_view executablePath) const = 0;
};

// One running instance of an application: its first process stands for it.
struct RunningApplicationInstance {
    KnownApplication application;
    pid_t pid = 0;
    std::uint64_t startTicks = 0;

    friend bool operator==(const RunningApplicationInstance&, const RunningApplicationInstance&) = default;
};

// The instances among `processes` (as userProcesses lists them), in the order of their first processes'
// pids. A unit or a sandbox is one instance; processes matched by their program are one instance per
// process whose parent is not of the same application.
std::vector<RunningApplicationInstance> runningApplicationInstances(const std::vector<UserProcess>& processes,
                                                                    const ApplicationLookup& applications);

struct DesktopRoots;

// The lookup over the index of this desktop's applications, read now (of the desktop at `roots`).
std::shared_ptr<const ApplicationLookup> desktopApplicationLookup();
std::shared_ptr<const ApplicationLookup> desktopApplicationLookup(const DesktopRoots& roots);

// The identifiers of the applications this user runs now, without repeats, in order.
std::vector<std::string> runningApplicationIds(const std::vector<UserProcess>& processes,
                                               const ApplicationLookup& applications);
std::vector<std::string> runningApplicationIds();

}  // namespace novra
