#pragma once
// The application bundles that have running processes, read from /proc: a process belongs to the bundle
// "X.app" when its executable lies directly in "X.app/Contents/MacOS/".

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace novra {

// The bundle paths of the processes of user `uid` (real user id, from "<procRoot>/<pid>/status") whose
// executable ("<procRoot>/<pid>/exe") lies in a bundle. Processes that end or cannot be read while
// listing are skipped; an unreadable `procRoot` gives an empty set.
std::set<std::string> runningApplicationBundlePaths(const std::string& procRoot, uid_t uid);
// The same for this process's user in /proc.
std::set<std::string> runningApplicationBundlePaths();

// One process of user `uid` that runs from a bundle.
struct RunningBundleProcess {
    pid_t pid = 0;
    std::string bundlePath;
    // Clock ticks after boot at which the process started ("<procRoot>/<pid>/stat" field 22): the lowest is
    // the oldest process of its bundle.
    std::uint64_t startTicks = 0;

    friend bool operator==(const RunningBundleProcess&, const RunningBundleProcess&) = default;
};

// Every such process, in pid order; processes that are zombies, end or cannot be read are skipped.
std::vector<RunningBundleProcess> runningApplicationProcesses(const std::string& procRoot, uid_t uid);

// The same listing for a loop that asks again and again. The executable of every process is read at each
// listing; the user and the start time of a bundle process only when it is new: another process folder
// under its pid (a pid reused) or another executable (the process replaced its program). One listing at
// a time.
class RunningApplicationReader {
public:
    explicit RunningApplicationReader(std::string procRoot) : procRoot_(std::move(procRoot)) {}
    const std::string& procRoot() const { return procRoot_; }
    std::vector<RunningBundleProcess> read(uid_t uid);

private:
    struct Known {
        ino_t folder = 0;  // of <procRoot>/<pid>, as listed
        std::string executable;
        uid_t uid = 0;
        std::uint64_t startTicks = 0;
    };

    std::string procRoot_;
    std::unordered_map<pid_t, Known> known_;
    std::unordered_map<pid_t, Known> nextKnown_;  // reused between listings
};

// The bundle an executable path belongs to: "/A/X.app" for "/A/X.app/Contents/MacOS/x" (the extension
// compared without regard to case; " (deleted)" after a replaced executable is ignored). None otherwise.
std::optional<std::string> bundlePathOfExecutable(std::string_view executablePath);

}  // namespace novra
