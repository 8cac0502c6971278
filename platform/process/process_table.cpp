/*
 * Pins processes by pidfd and reads their facts from the proc folder. pin() opens the descriptor
 * before anything is read, and facts() checks it after the last read, so facts read by number from
 * a reused pid are discarded. Signals go through the descriptor and never use the folder's number.
 */
#include "platform/process/process_table.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <limits>
#include <string_view>

#include "platform/sysinfo/process_cpu_time.h"
#include "platform/sysinfo/sysinfo_files.h"

namespace novra {
namespace {

std::optional<std::string> readProcessLink(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    // readlink cuts a long target silently and adds no terminator, so a result that fills the
    // buffer counts as possibly truncated and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The real user of the "Uid:" line of "<folder>/status"; none when unreadable.
std::optional<uid_t> realUser(const std::string& folder) {
    std::ifstream status(folder + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        std::string_view rest(line);
        rest.remove_prefix(4);
        const auto uid = sysinfo::takeUnsigned(rest);
        // The range check comes before the cast because a larger number would wrap: with a 32-bit
        // uid_t, 4294967296 would turn into 0, which is root.
        if (!uid || *uid > std::numeric_limits<uid_t>::max()) return std::nullopt;
        return static_cast<uid_t>(*uid);
    }
    return std::nullopt;
}

class SystemPinnedProcess : public PinnedProcess {
public:
    SystemPinnedProcess(std::string folder, UniqueFd pidfd)
        : folder_(std::move(folder)), pidfd_(std::move(pidfd)) {}

    std::optional<PinnedProcessFacts> facts() const override {
        // The facts are all or nothing: an unreadable exe link, such as that of another user's
        // process, gives none even when the uid and statistics were read.
        auto executable = readProcessLink(folder_ + "/exe");
        const auto uid = realUser(folder_);
        const auto stat = sysinfo::readFirstLine(folder_ + "/stat");
        const auto statistics = stat ? parseProcessStatistics(*stat) : std::nullopt;
        // Checked last: what was read above belonged to the pinned process only if it still runs.
        if (!executable || !uid || !statistics || statistics->state == 'Z' || statistics->state == 'X' ||
            processHasEnded(pidfd_.get()))
            return std::nullopt;
        return PinnedProcessFacts{std::move(*executable), *uid, statistics->startTicks};
    }

    SignalOutcome send(int signal) override { return sendSignal(pidfd_.get(), signal); }

private:
    std::string folder_;
    UniqueFd pidfd_;
};

}  // namespace

pid_t SystemProcessTable::ownPid() const { return ::getpid(); }

uid_t SystemProcessTable::ownUid() const { return ::getuid(); }

std::unique_ptr<PinnedProcess> SystemProcessTable::pin(pid_t pid) const {
    // A null result means the pid could not be pinned, so callers must test it before use.
    UniqueFd pidfd = openPidfd(pid);
    if (!pidfd.valid()) return nullptr;
    return std::make_unique<SystemPinnedProcess>(procRoot_ + "/" + std::to_string(pid), std::move(pidfd));
}

}  // namespace novra
